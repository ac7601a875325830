// tst_mainwindow_document.cpp - the open sequence file as the window shows
// it: the title with the file name and the changed mark, Recent Files (the
// last five, in the settings), and the first-start size for a screen.
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>
#include <memory>

#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "mainwindowharness.h"
#include "qtogglebutton.h"
#include "recentfiles.h"
#include "sequencerset.h"
#include "sequencerworkspace.h"
#include "sequencerworkspaceview.h"
#include "simulatorsession.h"
#include "windowplacement.h"

class TestMainWindowDocument : public QObject, private MainWindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void titleNamesTheFileAndMarksChanges();
  void editingAValueMarksTheSequenceChanged();
  void recentFilesKeepTheLastFive();
  void recentFileOpensLikeLoad();
  void firstStartSizeFitsTheScreen_data();
  void firstStartSizeFitsTheScreen();

 private:
  QStringList recentEntries() const;
  // Presses the tool button of `name` with the mouse, as a user would.
  void clickTool(const char *name);
  void save(const QString &name);
  // The title as the window shows it: "[*]" becomes "*" when changed.
  QString shownTitle() const;
};

void TestMainWindowDocument::initTestCase() {
  if (!startSession()) QFAIL(sessionError());
}

void TestMainWindowDocument::init() {
  resetWorldWithWindow();
}

void TestMainWindowDocument::cleanup() {
  endTest();
}

QStringList TestMainWindowDocument::recentEntries() const {
  QStringList texts;
  auto *menu = m_window->findChild<QMenu *>(QStringLiteral("m_recentFiles"));
  if (!menu) return {QStringLiteral("<no menu>")};
  for (QAction *entry : menu->actions()) texts << entry->text();
  return texts;
}

void TestMainWindowDocument::clickTool(const char *name) {
  auto *bar = m_window->findChild<QToolBar *>(QStringLiteral("tb_mainwindow"));
  QWidget *button = bar ? bar->widgetForAction(action(name)) : nullptr;
  QVERIFY(button);
  QTest::mouseClick(button, Qt::LeftButton);
}

void TestMainWindowDocument::save(const QString &name) {
  m_answerer->fileNames.enqueue(m_files->filePath(name));
  action("action_save")->trigger();
}

QString TestMainWindowDocument::shownTitle() const {
  QString title = m_window->windowTitle();
  return title.replace(QStringLiteral("[*]"),
                       m_window->isWindowModified() ? QStringLiteral("*") : QString());
}

void TestMainWindowDocument::titleNamesTheFileAndMarksChanges() {
  QCOMPARE(shownTitle(), QStringLiteral("Vexo Sequencer"));
  QVERIFY(m_window->windowFilePath().isEmpty());

  // A new set box is a change, shown without a file as well.
  clickTool("action_addsequence");
  QCOMPARE(workspace()->sets().size(), 1);
  QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), QStringLiteral("Vexo Sequencer*"), kSlowMachineWaitMs);

  save(QStringLiteral("first"));
  QVERIFY2(m_answerer->boxes.isEmpty(), qPrintable(m_answerer->texts().join('|')));
  QCOMPARE(shownTitle(), QStringLiteral("first.xml - Vexo Sequencer"));
  QCOMPARE(m_window->windowFilePath(), m_files->filePath(QStringLiteral("first.xml")));

  clickTool("action_addsequence");
  QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), QStringLiteral("first.xml* - Vexo Sequencer"),
                            kSlowMachineWaitMs);

  // New forgets the file (the discard question answered Yes).
  action("action_new")->trigger();
  QCOMPARE(shownTitle(), QStringLiteral("Vexo Sequencer"));
  QVERIFY(m_window->windowFilePath().isEmpty());

  // Loading names the loaded file, unchanged.
  m_answerer->fileNames.enqueue(m_files->filePath(QStringLiteral("first.xml")));
  action("action_load")->trigger();
  QVERIFY(!workspace()->sets().isEmpty());
  QCOMPARE(shownTitle(), QStringLiteral("first.xml - Vexo Sequencer"));
}

void TestMainWindowDocument::editingAValueMarksTheSequenceChanged() {
  QToggleButton *exposure = nullptr;
  for (auto *button : m_window->findChildren<QAbstractButton *>())
    if (button->text() == QLatin1String("Exposure"))
      exposure = qobject_cast<QToggleButton *>(button);
  QVERIFY(exposure);
  QTest::mouseClick(exposure, Qt::LeftButton);
  clickTool("action_addsequence");
  save(QStringLiteral("edited"));
  QCOMPARE(shownTitle(), QStringLiteral("edited.xml - Vexo Sequencer"));

  auto *spin = workspace()->sets().first()->findChild<QDoubleSpinBox *>();
  QVERIFY(spin);
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_Up);
  QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), QStringLiteral("edited.xml* - Vexo Sequencer"),
                            kSlowMachineWaitMs);
  QTest::keyClick(spin, Qt::Key_Down);
  QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), QStringLiteral("edited.xml - Vexo Sequencer"),
                            kSlowMachineWaitMs);
}

void TestMainWindowDocument::recentFilesKeepTheLastFive() {
  QCOMPARE(recentEntries(), QStringList());
  for (int i = 0; i < 7; ++i) save(QStringLiteral("file%1").arg(i));
  QCOMPARE(recentEntries(), (QStringList{"&1 file6.xml", "&2 file5.xml", "&3 file4.xml",
                                         "&4 file3.xml", "&5 file2.xml"}));
  // Saving an old one again moves it to the top, without a second entry.
  save(QStringLiteral("file3"));
  QCOMPARE(recentEntries(), (QStringList{"&1 file3.xml", "&2 file6.xml", "&3 file5.xml",
                                         "&4 file4.xml", "&5 file2.xml"}));
  // The list lives in the settings: a window started later shows it.
  QCOMPARE(RecentFiles::stored().first(), m_files->filePath(QStringLiteral("file3.xml")));
  m_window.reset();
  m_window = std::make_unique<MainWindow>();
  QCOMPARE(recentEntries().size(), RecentFiles::kMaximum);
  QCOMPARE(recentEntries().first(), QStringLiteral("&1 file3.xml"));
}

void TestMainWindowDocument::recentFileOpensLikeLoad() {
  clickTool("action_addsequence");
  clickTool("action_addsequence");
  save(QStringLiteral("two"));
  action("action_new")->trigger();
  QVERIFY(workspace()->sets().isEmpty());

  auto *menu = m_window->findChild<QMenu *>(QStringLiteral("m_recentFiles"));
  QVERIFY(menu && !menu->actions().isEmpty());
  menu->actions().first()->trigger();
  // The file holds the two sets and the one their path leads to.
  const int loaded = workspace()->sets().size();
  QVERIFY(loaded >= 2);
  QCOMPARE(shownTitle(), QStringLiteral("two.xml - Vexo Sequencer"));

  // With sets on screen the discard question comes first; No keeps them.
  m_answerer->questionAnswer = QMessageBox::No;
  clickTool("action_addsequence");
  m_answerer->clear();
  menu->actions().first()->trigger();
  QCOMPARE(m_answerer->boxes.size(), 1);
  QCOMPARE(workspace()->sets().size(), loaded + 1);
  QCOMPARE(shownTitle(), QStringLiteral("two.xml* - Vexo Sequencer"));
}

void TestMainWindowDocument::firstStartSizeFitsTheScreen_data() {
  QTest::addColumn<QRect>("available");
  QTest::newRow("1600 x 1000") << QRect(0, 0, 1600, 1000);
  QTest::newRow("1920 x 1080 below a panel") << QRect(0, 32, 1920, 1048);
  QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 768);
  QTest::newRow("4K") << QRect(0, 0, 3840, 2160);
  QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024);
}

void TestMainWindowDocument::firstStartSizeFitsTheScreen() {
  QFETCH(QRect, available);
  const QSize size = firstStartSize(available);
  QVERIFY(size.width() <= available.width() && size.height() <= available.height());
  // Three boxes side by side beside the properties (200) and an image at
  // least as wide as its dock's minimum (250), where the screen is wide
  // enough for that.
  const int threeBoxes = 2 * SequencerWorkspace::kLeftMargin + 3 * SequencerWorkspace::kBoxWidth +
                         2 * SequencerWorkspace::kHorizontalGap;
  const int needed = 200 + threeBoxes + 250;
  if (available.width() >= needed * 105 / 100) QVERIFY(size.width() >= needed);
  // Never more than a comfortable size on a very large screen.
  QVERIFY(size.width() <= 1600 && size.height() <= 1000);
}

QTEST_MAIN(TestMainWindowDocument)
#include "tst_mainwindow_document.moc"
