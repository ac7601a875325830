// styles.cpp - style constants, set-box fragments, the style loader and the
// styled message boxes.
#include "styles.h"

#include <QFile>
#include <QRegularExpression>
#include <mutex>

static void registerSequencerResources() {
  Q_INIT_RESOURCE(sequencer);
}

void initSequencerResources() {
  static std::once_flag once;
  std::call_once(once, registerSequencerResources);
}

QString loadStyleSheet(const QString &name) {
  initSequencerResources();
  QFile file(QStringLiteral(":/style/%1").arg(name));
  if (!file.open(QFile::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

// Object name and colours first: the fragments below are built from them, and
// within one translation unit static objects are constructed in order.
const QString SequencerSetName = QStringLiteral("SequencerSet");
const QString ColorAccent = QStringLiteral("rgb(65, 150, 235)");
const QString ColorAccentLight = QStringLiteral("rgb(85, 170, 255)");
const QString ColorBorder = QStringLiteral("rgb(200, 200, 200)");
const QString ColorBackground = QStringLiteral("rgb(240, 240, 240)");
const QString ColorTextOnAccent = QStringLiteral("rgb(255,255,255)");
const QString ColorText = QStringLiteral("rgb(0,0,0)");

const QString SetBoxStyle =
    QStringLiteral(
        "QGroupBox { border-radius: 0px; margin-top: 24px; "
        "background-color: %4; border: 1px solid %3; } "
        "QGroupBox::title { subcontrol-origin: margin; "
        "subcontrol-position: top center; padding:5px 0px; "
        "border: 1px solid %3; } "
        "#%1::title { min-width: %2px; } ")
        .arg(SequencerSetName, QStringLiteral("200"), ColorBorder, ColorBackground);

const QString SetBorderNormalStyle =
    QStringLiteral("#%1 { background-color: %3; border: 1px solid %2; } ")
        .arg(SequencerSetName, ColorBorder, ColorBackground);

const QString SetTitleNormalStyle =
    QStringLiteral("%1::title { border: 1px solid %2; background-color: %3; color: %4; } ")
        .arg(SequencerSetName, ColorBorder, ColorBackground, ColorText);

// The box's whole style, set once: the normal look. The accent border and
// title of a hovered, focused or active box are painted over it, so that a
// change of mark never re-polishes the box and its editors.
const QString SetStateStyle = SetBoxStyle + SetTitleNormalStyle + SetBorderNormalStyle;

QColor styleColor(const QString &rgb) {
  static const QRegularExpression pattern(
      QStringLiteral("^rgb\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)$"));
  const QRegularExpressionMatch match = pattern.match(rgb.trimmed());
  if (!match.hasMatch()) return QColor(rgb);
  return QColor(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QMessageBox *createStyledMessageBox(QWidget *parent, const QString &text, const QString &title,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButtons moreButtons) {
  auto *box = new QMessageBox(parent);
  box->setStandardButtons(buttons | moreButtons);
  box->setText(text);
  box->setWindowTitle(title);
  box->setStyleSheet(loadStyleSheet(QStringLiteral("base.qss")));
  return box;
}

namespace {
int showModal(QWidget *parent, const QString &text, const QString &title,
              QMessageBox::StandardButtons buttons, QMessageBox::StandardButtons moreButtons,
              QMessageBox::Icon icon) {
  QMessageBox *box = createStyledMessageBox(parent, text, title, buttons, moreButtons);
  box->setIcon(icon);
  const int result = box->exec();
  // Nothing uses a box after its answer; keeping every box as a child of
  // its parent would only let them pile up (and leak without a parent).
  delete box;
  return result;
}
}  // namespace

int showCriticalMessage(QWidget *parent, const QString &text, const QString &title) {
  return showModal(parent, text, title, QMessageBox::Ok, QMessageBox::NoButton,
                   QMessageBox::Critical);
}

int showWarningMessage(QWidget *parent, const QString &text, const QString &title) {
  return showModal(parent, text, title, QMessageBox::Ok, QMessageBox::NoButton,
                   QMessageBox::Warning);
}

int askQuestion(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButtons moreButtons, const QString &title) {
  return showModal(parent, text, title, buttons, moreButtons, QMessageBox::Information);
}

int showInformationMessage(QWidget *parent, const QString &text, const QString &title) {
  return showModal(parent, text, title, QMessageBox::Ok, QMessageBox::NoButton,
                   QMessageBox::Information);
}
