// sequencerproperty.cpp - the rows of an editor, the focus test and the
// factory that builds the editor of a feature identifier.
#include "sequencerproperty.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "properties/aoioffsetx.h"
#include "properties/aoioffsety.h"
#include "properties/exposure.h"
#include "properties/flash.h"
#include "properties/gain.h"
#include "properties/path.h"
#include "sequencer.h"

SequencerProperty::SequencerProperty(QSharedPointer<VexoCamera> camera, QObject *focusFilter,
                                     QWidget *parent)
    : QWidget(parent), m_camera(std::move(camera)), m_focusFilter(focusFilter) {
  // The editor only carries its rows; the box shows them in its form.
  hide();
}

SequencerProperty::~SequencerProperty() {
  for (const auto &row : m_rows) {
    for (QWidget *widget : {row.first.data(), row.second.data()}) {
      if (!widget) continue;
      widget->hide();
      delete widget;
    }
  }
}

SequencerProperty *SequencerProperty::create(quint32 featureId, QSharedPointer<VexoCamera> camera,
                                             QObject *focusFilter, QWidget *parent) {
  if (!camera) return nullptr;  // every editor reads from and writes to the camera
  if (featureId == Properties::AoiOffsetX::kFeatureId)
    return new Properties::AoiOffsetX(camera, focusFilter, parent);
  if (featureId == Properties::AoiOffsetY::kFeatureId)
    return new Properties::AoiOffsetY(camera, focusFilter, parent);
  if (featureId == Properties::Exposure::kFeatureId)
    return new Properties::Exposure(camera, focusFilter, parent);
  if (featureId == Properties::Gain::kFeatureId)
    return new Properties::Gain(camera, focusFilter, parent);
  if (featureId == Properties::Flash::kFeatureId)
    return new Properties::Flash(camera, focusFilter, parent);
  if (featureId == Properties::Path::kFeatureId)
    return new Properties::Path(camera, focusFilter, parent);
  return nullptr;
}

void SequencerProperty::addRow(QWidget *label, QWidget *editor) {
  if (!label || !editor) return;
  m_rows.append(qMakePair(QPointer<QWidget>(label), QPointer<QWidget>(editor)));
  if (m_focusFilter) {
    label->installEventFilter(m_focusFilter);
    editor->installEventFilter(m_focusFilter);
  }
}

QList<SequencerProperty::Row> SequencerProperty::rows() const {
  QList<Row> result;
  for (const auto &row : m_rows)
    if (row.first && row.second) result.append(qMakePair(row.first.data(), row.second.data()));
  return result;
}

bool SequencerProperty::editorHasFocus() const {
  for (const auto &row : m_rows)
    if (row.second && row.second->hasFocus()) return true;
  return false;
}

QLabel *SequencerProperty::headerLabel(const QString &text) {
  // Feature names (name()) are marked for translation in sequencerfeatures.cpp.
  auto *label =
      new QLabel(QCoreApplication::translate("SequencerFeatures", text.toUtf8().constData()));
  QFont font = label->font();
  font.setWeight(QFont::Bold);
  label->setFont(font);
  return label;
}

QLabel *SequencerProperty::subLabel(const QString &text) {
  return new QLabel(QStringLiteral("     ") + text);
}

// Wide enough for the longest list entry ("Exposure End") and a spin box's
// value with its unit ("33.33 ms") in the default font.
const QString SequencerProperty::kEditorWidgetStyle = QStringLiteral("max-width: 95px;");

void SequencerProperty::styleEditorWidget(QWidget *widget) {
  if (auto *spinBox = qobject_cast<QAbstractSpinBox *>(widget)) {
    spinBox->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Qt's style-sheet style caches rules for a spin box's line edit (which
    // it styles through the spin box) but forgets them only for widgets it
    // styles themselves: with a style sheet of its own (one that sets
    // nothing) the line edit's entries go with it, instead of piling up
    // every time the boxes are built anew.
    if (auto *edit = spinBox->findChild<QLineEdit *>())
      edit->setStyleSheet(QStringLiteral("/* styled through its spin box */"));
  }
  widget->setStyleSheet(kEditorWidgetStyle);
}

void SequencerProperty::markOutOfRange(QWidget *widget, const QString &why) {
  widget->setStyleSheet(why.isEmpty() ? kEditorWidgetStyle
                                      : kEditorWidgetStyle + QStringLiteral(" color: #c00000;"));
  widget->setToolTip(why);
}

bool SequencerProperty::readInt32(const QSharedPointer<FeatureBuffer> &value, size_t offset,
                                  int *out) {
  if (!value || value->size() < offset + sizeof(int32_t)) return false;
  int32_t word = 0;
  std::memcpy(&word, value->data() + offset, sizeof word);
  *out = word;
  return true;
}

bool SequencerProperty::readDouble(const QSharedPointer<FeatureBuffer> &value, size_t offset,
                                   double *out) {
  if (!value || value->size() < offset + sizeof(double)) return false;
  std::memcpy(out, value->data() + offset, sizeof(double));
  return true;
}
