// translationloader.cpp - finding and installing the translation catalogues.
#include "translationloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#ifndef VEXO_TRANSLATIONS_RELATIVE_DIR
#define VEXO_TRANSLATIONS_RELATIVE_DIR "../share/vexo/translations"
#endif

namespace vexo {

QStringList translationDirectories() {
  const QDir programDirectory(QCoreApplication::applicationDirPath());
  return {
      programDirectory.filePath(QStringLiteral("translations")),
      QDir::cleanPath(programDirectory.filePath(QStringLiteral(VEXO_TRANSLATIONS_RELATIVE_DIR)))};
}

bool installTranslations(const QString &catalogue, const QLocale &locale) {
  QCoreApplication *application = QCoreApplication::instance();
  if (!application) return false;
  bool found = false;
  for (const QString &directory : translationDirectories()) {
    auto *translator = new QTranslator(application);
    // Tries the locale's UI languages in turn (de_DE, de, ...).
    if (translator->load(locale, catalogue, QStringLiteral("_"), directory)) {
      QCoreApplication::installTranslator(translator);
      found = true;
      break;
    }
    delete translator;
  }
  // Qt's own texts (Yes/No/Cancel, file dialogs) only beside a catalogue of
  // ours, so that a program never shows a mix of two foreign languages.
  if (found) {
    auto *qtTexts = new QTranslator(application);
    if (qtTexts->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(qtTexts);
    } else {
      delete qtTexts;
    }
  }
  return found;
}

}  // namespace vexo
