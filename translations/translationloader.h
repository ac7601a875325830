// translationloader.h - loads a program's translation catalogue for the
// system locale at start.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace vexo {

// Folders searched for a program's .qm catalogues, in order: translations/
// beside the program (the build tree), then the installed layout's
// share/vexo/translations relative to the program's folder.
QStringList translationDirectories();

// Installs into the running application the catalogue `catalogue` (e.g.
// "vexo_sequencer") for `locale` and Qt's own texts (standard buttons) for
// the same language. Returns true when the program's catalogue was found; with
// none that fits (a "C" locale, a language without a catalogue) nothing is
// installed and the texts stay as written, in English. The translators are
// children of the application. GUI thread, after the application object
// exists and before the first window is built.
bool installTranslations(const QString &catalogue, const QLocale &locale = QLocale::system());

}  // namespace vexo
