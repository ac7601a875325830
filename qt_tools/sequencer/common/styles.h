// styles.h - the editor's one look: the style-sheet loader, the colour
// constants, the set-box style fragments and the styled message boxes.
//
// All of it runs in the GUI thread; the constants are built during static
// initialisation, before main() and before any thread starts.
#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>

class QWidget;

// Makes the compiled-in resources (":/style/...", ":/images/Icons8/...") of
// this static library available; called by everything here that reads them,
// and safe to call any number of times.
void initSequencerResources();

// The text of ":/style/<name>", or an empty string when there is no such
// resource.
QString loadStyleSheet(const QString &name);

extern const QString SequencerSetName;
extern const QString ColorAccent;
extern const QString ColorAccentLight;
extern const QString ColorBorder;
extern const QString ColorBackground;
extern const QString ColorTextOnAccent;
extern const QString ColorText;

extern const QString SetBoxStyle;
extern const QString SetBorderNormalStyle;
extern const QString SetTitleNormalStyle;
// A set box's style sheet: the normal look (the accent border and title are
// painted over it).
extern const QString SetStateStyle;

// The colour of one of the constants above ("rgb(r, g, b)", or a name
// QColor knows).
QColor styleColor(const QString &rgb);

// A new message box, child of `parent` (not deleted after use), with the
// standard buttons `buttons | moreButtons`, the text, the title and the base
// style sheet.
QMessageBox *createStyledMessageBox(
    QWidget *parent, const QString &text, const QString &title,
    QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButtons moreButtons = QMessageBox::NoButton);

// Modal boxes; each returns the exec() result (the pressed standard button).
int showCriticalMessage(QWidget *parent, const QString &text, const QString &title);
int showWarningMessage(QWidget *parent, const QString &text, const QString &title);
int askQuestion(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButtons moreButtons, const QString &title);
// The information box of the main window; the main window passes itself.
int showInformationMessage(QWidget *parent, const QString &text, const QString &title);
