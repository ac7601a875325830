// cameratraffic.h - test helper: the simulator's trace lines in a short,
// comparable form, and a way to find an editor's widgets by label.
#pragma once

#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>

#include "sequencerproperty.h"

// Trace lines read "cl_name(handle, args...) = result". The token drops the
// "cl_" prefix, the handle and the result: "sequencer(13, 2)",
// "exposure(12, 10)". Only operations named in `keep` (without "cl_") are
// kept; an empty list keeps every line.
inline QStringList cameraTraffic(const QStringList &trace, const QStringList &keep = {}) {
  static const QRegularExpression line(QStringLiteral(R"(^cl_(\w+)\(([^)]*)\))"));
  QStringList tokens;
  for (const QString &text : trace) {
    const QRegularExpressionMatch match = line.match(text);
    if (!match.hasMatch()) continue;
    const QString name = match.captured(1);
    if (!keep.isEmpty() && !keep.contains(name)) continue;
    QStringList args = match.captured(2).split(QStringLiteral(", "));
    if (!args.isEmpty()) args.removeFirst();  // the camera handle
    tokens << name + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  return tokens;
}

// The label texts of an editor's rows, in row order.
inline QStringList rowLabels(const SequencerProperty &property) {
  QStringList texts;
  for (const SequencerProperty::Row &row : property.rows())
    if (auto *label = qobject_cast<QLabel *>(row.first)) texts << label->text();
  return texts;
}

// The editor widget of the row whose label reads `text` (trimmed).
template <typename Widget>
Widget *rowWidget(const SequencerProperty &property, const QString &text) {
  for (const SequencerProperty::Row &row : property.rows()) {
    auto *label = qobject_cast<QLabel *>(row.first);
    if (label && label->text().trimmed() == text) return qobject_cast<Widget *>(row.second);
  }
  return nullptr;
}
