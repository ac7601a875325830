// tst_translations.cpp - the editor speaks the language of the system locale:
// German under a German locale, English under "C" and under a language
// without a catalogue.
//
// The locale is read from the environment once per process, so each case
// starts this program again as a probe with LC_ALL set: the probe installs
// the translations exactly as VexoSequencer's main does, opens the main
// window on a simulated camera, and prints what the user would read (menus,
// tool bar, a message box, Qt's own button text) one per line.
#include <QFile>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QProcess>
#include <QToolBar>
#include <memory>

#include "mainwindow.h"
#include "mainwindowharness.h"
#include "simulatorsession.h"
#include "translationloader.h"

namespace {

const char kProbeVariable[] = "VEXO_TRANSLATION_PROBE";

QString oneLine(QString text) {
  return text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// The probe: prints "<kind>\t<text>" lines and returns 0, or 1 when the
// window could not be built on a camera.
int runProbe(int argc, char **argv) {
  QApplication application(argc, argv);
  vexo::installTranslations(QStringLiteral("vexo_sequencer"));
  SimulatorSession session;
  if (!session.ok()) {
    qWarning("%s", session.error());
    return 1;
  }
  QTemporaryDir settings;
  useTemporarySettings(settings);
  ModalAnswerer answerer;
  answerer.deviceId = 1;
  MainWindow window;
  window.show();

  QTextStream out(stdout);
  auto *menuBar = window.findChild<QMenuBar *>(QStringLiteral("mb_mainwindow"));
  auto *toolBar = window.findChild<QToolBar *>(QStringLiteral("tb_mainwindow"));
  auto *run = window.findChild<QAction *>(QStringLiteral("action_run"));
  if (!menuBar || !toolBar || !run) return 1;
  for (QAction *menu : menuBar->actions()) out << "menu\t" << menu->text() << '\n';
  for (QAction *action : toolBar->actions())
    if (!action->isSeparator()) out << "tool\t" << action->text() << '\n';
  // Start Sequencer with no property chosen answers with a message box.
  run->setChecked(true);
  for (const ShownBox &box : answerer.boxes) out << "box\t" << oneLine(box.text) << '\n';
  QMessageBox question(QMessageBox::Question, QString(), QString(),
                       QMessageBox::Yes | QMessageBox::No);
  out << "button\t" << question.button(QMessageBox::Yes)->text() << '\n';
  return 0;
}

}  // namespace

class TestTranslations : public QObject {
  Q_OBJECT

 private slots:
  void editorFollowsTheSystemLocale_data();
  void editorFollowsTheSystemLocale();
};

void TestTranslations::editorFollowsTheSystemLocale_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QStringList>("menus");
  QTest::addColumn<QStringList>("tools");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("yesButton");
  QTest::addColumn<QString>("qtCatalogue");  // Qt's own texts, when installed

  const QStringList englishMenus = {"File", "Camera", "Help"};
  const QStringList englishTools = {
      "Change Camera",   "New",  "Load",   "Save", "Add Set", "Delete Set",
      "Start Sequencer", "Live", "Trigger"};
  const QString englishBox = QStringLiteral("Please select a property to run the Sequencer.");
  QTest::newRow("German") << "de_DE.UTF-8" << QStringList{"Datei", "Kamera", "Hilfe"}
                          << QStringList{"Kamera wechseln",
                                         "Neu",
                                         "Laden",
                                         "Speichern",
                                         "Set hinzufügen",
                                         "Set löschen",
                                         "Sequenzer starten",
                                         "Live",
                                         "Trigger"}
                          << "Bitte wählen Sie eine Eigenschaft, um den Sequenzer zu starten."
                          << "&Ja"
                          << "qtbase_de.qm";
  QTest::newRow("C") << "C" << englishMenus << englishTools << englishBox << "&Yes"
                     << "";
  // No catalogue for French: English throughout, not a mix with Qt's French.
  QTest::newRow("French") << "fr_FR.UTF-8" << englishMenus << englishTools << englishBox << "&Yes"
                          << "";
}

void TestTranslations::editorFollowsTheSystemLocale() {
  QFETCH(QString, locale);
  QFETCH(QStringList, menus);
  QFETCH(QStringList, tools);
  QFETCH(QString, box);
  QFETCH(QString, yesButton);
  QFETCH(QString, qtCatalogue);

  QProcess probe;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kProbeVariable), QStringLiteral("1"));
  environment.insert(QStringLiteral("LC_ALL"), locale);
  environment.insert(QStringLiteral("LANGUAGE"), QString());
  probe.setProcessEnvironment(environment);
  probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  probe.start(QCoreApplication::applicationFilePath(), QStringList());
  QVERIFY(probe.waitForFinished(120000));
  QCOMPARE(probe.exitCode(), 0);

  QStringList shownMenus, shownTools, shownBoxes;
  QString shownYes;
  for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n')) {
    const QString kind = line.section('\t', 0, 0);
    const QString text = line.section('\t', 1);
    if (kind == QLatin1String("menu")) shownMenus << text;
    if (kind == QLatin1String("tool")) shownTools << text;
    if (kind == QLatin1String("box")) shownBoxes << text;
    if (kind == QLatin1String("button")) shownYes = text;
  }
  QCOMPARE(shownMenus, menus);
  QCOMPARE(shownTools, tools);
  QCOMPARE(shownBoxes, QStringList{box});
  const QString qtTranslations = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
  if (qtCatalogue.isEmpty() || QFile::exists(qtTranslations + QLatin1Char('/') + qtCatalogue))
    QCOMPARE(shownYes, yesButton);
  else
    qWarning("%s is not installed (qttranslations5-l10n): Qt's button texts not checked",
             qPrintable(qtCatalogue));
}

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsSet(kProbeVariable)) return runProbe(argc, argv);
  QApplication application(argc, argv);
  TestTranslations test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
