// tst_mainwindow_shell.cpp - the main window's frame: form and object
// names, menus and tool bar, docks, property toggles and search, stored
// geometry, the About boxes and the close and Exit paths.
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

#include "aboutbox.h"
#include "mainwindow.h"
#include "mainwindowfixture.h"
#include "mainwindowharness.h"
#include "qdisplaywidget.h"
#include "qtogglebutton.h"
#include "recordingcontroller.h"
#include "sequencerworkspaceview.h"
#include "simulatorsession.h"
#include "windowplacement.h"

// Tests of the main window's frame, each building its own window through the fixture's makeWindow;
// makeWindow(-1) gives a window with no camera open and makeWindow(1) one with a camera open, as
// statusTellsWhatWasOpened checks. QtTest runs the slots in their declared order.
class TestMainWindowShell : public QObject, private MainWindowFixture {
  Q_OBJECT

 private slots:
  // Runs once before every test; if the session fails to start, the whole run fails with the
  // session's error text.
  void initTestCase();
  // Called before each test function and before each data row, so every row starts from the same
  // reset state.
  void init();
  void cleanup();

  void actionsAsInTheForm_data();
  void actionsAsInTheForm();
  void menusAndToolBarHoldTheirActions();
  void firstStartGivesFormSizeAndDocks();
  void propertyListHasFiveButtonsAndAStretch();
  void searchFiltersWithoutCase_data();
  void searchFiltersWithoutCase();
  void statusTellsWhatWasOpened();
  void closeStoresGeometryButNotTheEventsDock();
  void storedGeometryComesBack();
  void aboutBoxes();
  void emptyViewsSayWhatToDo();
  void everyCommandCanBeReachedFromTheKeyboard();
  // Last: after QCoreApplication::exit every later event loop of this
  // process returns at once (modal dialogs included).
  void exitEndsTheLoopWithoutStoring();
};

void TestMainWindowShell::initTestCase() {
  if (!startSession()) QFAIL(sessionError());
}

void TestMainWindowShell::init() {
  resetWorld();
}

// The tests hold their windows themselves: endTest() has only the answerer
// to let go.
void TestMainWindowShell::cleanup() {
  endTest();
}

// Each row gives an action's object name, then its expected text, shortcut, tool tip, enabled and
// checkable flags; an empty shortcut string means none, since QKeySequence("") is an empty
// sequence.
void TestMainWindowShell::actionsAsInTheForm_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shortcut");
  QTest::addColumn<QString>("toolTip");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("checkable");
  // The state before any camera was opened (the camera choice cancelled).
  QTest::newRow("new") << "action_new"
                       << "New"
                       << "Ctrl+N"
                       << "New" << false << false;
  QTest::newRow("load") << "action_load"
                        << "Load"
                        << "Ctrl+O"
                        << "Load" << false << false;
  QTest::newRow("undo") << "action_undo"
                        << "Undo"
                        << "Ctrl+Z"
                        << "Undo" << false << false;
  QTest::newRow("redo") << "action_redo"
                        << "Redo"
                        << "Ctrl+Y"
                        << "Redo" << false << false;
  QTest::newRow("save") << "action_save"
                        << "Save"
                        << "Ctrl+S"
                        << "Save" << false << false;
  // Start Sequencer and Live are the only checkable rows; Trigger is expected to be a plain
  // command.
  QTest::newRow("run") << "action_run"
                       << "Start Sequencer"
                       << "F5"
                       << "Starts the sequencer mode" << false << true;
  QTest::newRow("add set") << "action_addsequence"
                           << "Add Set"
                           << "Ctrl+Shift+A"
                           << "Add Set" << false << false;
  QTest::newRow("camera") << "action_opencamera"
                          << "Change Camera"
                          << "Ctrl+Shift+C"
                          << "Change Camera" << true << false;
  // Delete is enabled but has no shortcut, and menusAndToolBarHoldTheirActions shows that no menu
  // or tool bar holds it.
  QTest::newRow("delete") << "action_delete"
                          << "Delete"
                          << ""
                          << "Delete" << true << false;
  QTest::newRow("about") << "action_Cameraapplication"
                         << "About Application"
                         << ""
                         << "About Application" << true << false;
  QTest::newRow("about qt") << "action_Cameraqt"
                            << "About Qt"
                            << ""
                            << "About Qt" << true << false;
  QTest::newRow("delete set") << "action_deleteset"
                              << "Delete Set"
                              << "Ctrl+Shift+D"
                              << "Delete Set" << false << false;
  // Exit and the About commands stay enabled without a camera, so the program can always be left
  // or identified.
  QTest::newRow("exit") << "action_exitapp"
                        << "Exit"
                        << "Ctrl+Q"
                        << "Exit" << true << false;
  QTest::newRow("acquisition") << "action_settings"
                               << "Acquisition"
                               << ""
                               << "Acquisition" << false << false;
  QTest::newRow("image size") << "action_imagesize"
                              << "Image Size"
                              << ""
                              << "Image Size" << false << false;
  QTest::newRow("save ini") << "action_saveCameraConfiguration"
                            << "Save Camera Configuration"
                            << ""
                            << "Save Camera Configuration" << false << false;
  QTest::newRow("load ini") << "action_loadCameraConfiguration"
                            << "Load Camera Configuration"
                            << ""
                            << "Load Camera Configuration" << false << false;
  QTest::newRow("live") << "action_capture"
                        << "Live"
                        << "F6"
                        << "Continuius sequencer mode" << false << true;
  QTest::newRow("trigger") << "actionAction_SingleForceTrigger"
                           << "Trigger"
                           << "F7"
                           << "Single trigger sequencer mode" << false << false;
}

// Every row uses the window with no camera, so the enabled column describes the state before a
// camera is chosen.
void TestMainWindowShell::actionsAsInTheForm() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  QFETCH(QString, shortcut);
  QFETCH(QString, toolTip);
  QFETCH(bool, enabled);
  QFETCH(bool, checkable);
  auto window = makeWindow(-1);
  auto *action = window->findChild<QAction *>(name);
  QVERIFY(action);
  // The parent check pins ownership: an action created under a menu or tool bar would fail here
  // even though findChild still finds it.
  QCOMPARE(action->parent(), window.get());
  QCOMPARE(action->text(), text);
  QCOMPARE(action->shortcut(), QKeySequence(shortcut));
  QCOMPARE(action->toolTip(), toolTip);
  QCOMPARE(action->isEnabled(), enabled);
  QCOMPARE(action->isCheckable(), checkable);
  // No row expects an action to start checked, checkable or not.
  QCOMPARE(action->isChecked(), false);
}

namespace {
// Turns an action list into object names, with each separator written as "|", so a menu's or tool
// bar's order and grouping compare as one list; New, Load, a separator and Exit give
// {"action_new", "action_load", "|", "action_exitapp"}.
QStringList actionNames(const QList<QAction *> &actions) {
  QStringList names;
  for (QAction *action : actions)
    names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
  return names;
}
}  // namespace

void TestMainWindowShell::menusAndToolBarHoldTheirActions() {
  auto window = makeWindow(-1);
  auto *bar = child<QMenuBar>(window.get(), "mb_mainwindow");
  QVERIFY(bar);
  QStringList menus;
  // Each action on the menu bar carries its menu, so reading menu() in bar order gives the menus
  // from left to right.
  for (QAction *action : bar->actions()) menus << action->menu()->objectName();
  QCOMPARE(menus, (QStringList{"m_file", "menuCamera", "menuHelp"}));
  QCOMPARE(actionNames(child<QMenu>(window.get(), "m_file")->actions()),
           (QStringList{"action_new", "action_load", "action_save", "action_recentFiles", "|",
                        "action_exitapp"}));
  QCOMPARE(actionNames(child<QMenu>(window.get(), "menuCamera")->actions()),
           (QStringList{"action_settings", "action_imagesize", "action_saveCameraConfiguration",
                        "action_loadCameraConfiguration"}));
  QCOMPARE(actionNames(child<QMenu>(window.get(), "menuHelp")->actions()),
           (QStringList{"action_Cameraapplication", "action_Cameraqt"}));

  auto *tools = child<QToolBar>(window.get(), "tb_mainwindow");
  QVERIFY(tools);
  // The tool bar groups camera, file, set, run and capture commands, with a separator between each
  // group; any moved or added action changes this list.
  QCOMPARE(actionNames(tools->actions()),
           (QStringList{"action_opencamera", "|", "action_new", "action_load", "action_save", "|",
                        "action_addsequence", "action_deleteset", "|", "action_run", "|",
                        "action_capture", "actionAction_SingleForceTrigger"}));
  // The bar is fixed at the top, with 15-pixel icons and the text under each icon.
  QCOMPARE(window->toolBarArea(tools), Qt::TopToolBarArea);
  QVERIFY(!tools->isMovable());
  QCOMPARE(tools->iconSize(), QSize(15, 15));
  QCOMPARE(tools->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

  // Undo, Redo and Delete have no place anywhere; Ctrl+Z and Ctrl+Y stay
  // inert because their actions are never enabled.
  for (const char *inert : {"action_undo", "action_redo", "action_delete"}) {
    auto *action = window->findChild<QAction *>(inert);
    QVERIFY(action);
    // associatedWidgets lists every widget the action was added to; only the window may hold
    // these, so they keep window-wide shortcuts without a visible entry.
    for (QWidget *widget : action->associatedWidgets()) QVERIFY(widget == window.get());
  }
  // Ctrl+Z reaches the window, but Undo must still be disabled afterwards.
  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(!window->findChild<QAction *>("action_undo")->isEnabled());
}

void TestMainWindowShell::firstStartGivesFormSizeAndDocks() {
  auto window = makeWindow(1);
  // Sized for the screen (room for three set boxes and the image where the
  // screen has it), not the form's 826 x 447.
  QCOMPARE(window->size(), firstStartSize(window->screen()->availableGeometry()));
  // Only the frame's top-left corner is checked against the available screen area.
  QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry().topLeft()));
  // No file: the title is the program's name, with no changed mark.
  QCOMPARE(window->windowTitle().remove(QStringLiteral("[*]")), QStringLiteral("Vexo Sequencer"));
  QVERIFY(!window->isWindowModified());
  auto *properties = child<QDockWidget>(window.get(), "dw_property");
  auto *camera = child<QDockWidget>(window.get(), "dw_cameraview");
  QVERIFY(properties && camera);
  QCOMPARE(window->dockWidgetArea(properties), Qt::LeftDockWidgetArea);
  QCOMPARE(window->dockWidgetArea(camera), Qt::RightDockWidgetArea);
  QVERIFY(properties->isVisible());
  QVERIFY(camera->isVisible());
  QCOMPARE(properties->windowTitle(), QStringLiteral("Properties"));
  QCOMPARE(camera->windowTitle(), QStringLiteral("Camera Image"));
  // The Closable feature is cleared, so the user cannot close the properties dock.
  QVERIFY(!(properties->features() & QDockWidget::DockWidgetClosable));
  // The "Events" dock goes with the first pass of the event loop.
  QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<QDockWidget *>("dw_event"), kSlowMachineWaitMs);
  QVERIFY(!window->styleSheet().isEmpty());
  QVERIFY(window->findChild<QWidget *>("gv_main"));
  QVERIFY(window->findChild<QWidget *>("cameraview"));
}

void TestMainWindowShell::propertyListHasFiveButtonsAndAStretch() {
  auto window = makeWindow(1);
  auto *content = window->findChild<QVBoxLayout *>("l_property_content");
  QVERIFY(content);
  // Six layout items are expected: the five toggle buttons in this order, then the stretch; one
  // more property would change the count.
  QCOMPARE(content->count(), 6);
  QStringList texts;
  for (int i = 0; i < 5; ++i) {
    auto *button = qobject_cast<QToggleButton *>(content->itemAt(i)->widget());
    QVERIFY(button);
    texts << button->text();
  }
  QCOMPARE(texts, (QStringList{"Exposure", "Gain", "AOI Offset X", "AOI Offset Y", "Flash"}));
  QSpacerItem *stretch = content->itemAt(5)->spacerItem();
  QVERIFY(stretch);
  // An Expanding vertical spacer at the end pushes the buttons to the top of the list.
  QCOMPARE(stretch->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

// The rows cover a substring hit on two buttons ("offset"), upper-case input, no match, and the
// empty text that shows all five buttons again.
void TestMainWindowShell::searchFiltersWithoutCase_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("visible");
  QTest::newRow("gain") << "gain" << QStringList{"Gain"};
  QTest::newRow("offset") << "offset" << QStringList{"AOI Offset X", "AOI Offset Y"};
  QTest::newRow("upper case") << "EXPO" << QStringList{"Exposure"};
  QTest::newRow("no match") << "zoom" << QStringList{};
  QTest::newRow("empty") << ""
                         << QStringList{"Exposure", "Gain", "AOI Offset X", "AOI Offset Y",
                                        "Flash"};
}

void TestMainWindowShell::searchFiltersWithoutCase() {
  QFETCH(QString, text);
  QFETCH(QStringList, visible);
  auto window = makeWindow(1);
  auto *search = child<QLineEdit>(window.get(), "le_property_search");
  QVERIFY(search);
  QCOMPARE(search->placeholderText(), QStringLiteral("Search"));
  QTest::keyClicks(search, "x");  // something else first: the filter must recover
  search->clear();
  QTest::keyClicks(search, text);
  QStringList shown;
  // The compare is order-sensitive, so the buttons must be found in the order of the expected
  // list.
  for (QToggleButton *button : window->findChildren<QToggleButton *>())
    if (button->isVisible()) shown << button->text();
  QCOMPARE(shown, visible);
}

void TestMainWindowShell::statusTellsWhatWasOpened() {
  {
    // The inner scope destroys the window without a camera before a window with a camera is made.
    auto window = makeWindow(-1);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("No camera opened"));
    QVERIFY(!window->camera());
  }
  auto window = makeWindow(1);
  QVERIFY(window->camera());
  QVERIFY(window->statusBar()->currentMessage().endsWith(QStringLiteral(" opened")));
  QVERIFY(window->statusBar()->currentMessage().contains(QStringLiteral("VX-U13C")));
  // Live and Trigger wait for the run command, even with a camera open.
  QVERIFY(!window->findChild<QAction *>("action_capture")->isEnabled());
  QVERIFY(!window->findChild<QAction *>("actionAction_SingleForceTrigger")->isEnabled());
  QVERIFY(window->findChild<QAction *>("action_run")->isEnabled());
  // Opening the camera raised no message box: the answerer recorded none.
  QVERIFY(m_answerer->boxes.isEmpty());
}

void TestMainWindowShell::closeStoresGeometryButNotTheEventsDock() {
  auto window = makeWindow(1);
  // Waits until the Events dock is gone, so the close below stores the state without it.
  QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<QDockWidget *>("dw_event"), kSlowMachineWaitMs);
  // close() returns true only when the window accepted the close event.
  QVERIFY(window->close());
  QSettings settings;
  // Each of the four keys must hold a non-empty byte array after the close; the key's name is the
  // failure message.
  for (const char *key :
       {"main/geometry", "main/windowState", "displaywidget/geometry", "property/geometry"})
    QVERIFY2(!settings.value(key).toByteArray().isEmpty(), key);
  // No event/geometry key is written, since that dock no longer exists when the window closes.
  QVERIFY(!settings.contains("event/geometry"));
}

// A newcomer who opens a camera sees an empty workspace and an empty image:
// both say what to do next, with the commands' keys, until there is a set
// and an image.
void TestMainWindowShell::emptyViewsSayWhatToDo() {
  auto noCamera = makeWindow(-1);
  auto *view = child<SequencerWorkspaceView>(noCamera.get(), "gv_main");
  auto *image = child<QDisplayWidget>(noCamera.get(), "cameraview");
  QVERIFY(view && image);
  QVERIFY(view->showsEmptyHint());
  QCOMPARE(view->emptyHint(),
           QStringLiteral("No camera is open. Choose one with Change Camera (Ctrl+Shift+C)."));
  QVERIFY(image->showsPlaceholder());
  QCOMPARE(image->placeholderText(), QStringLiteral("No camera is open."));
  // Destroying the first window before making the second keeps only one window alive at a time.
  noCamera.reset();

  auto window = makeWindow(1);
  view = child<SequencerWorkspaceView>(window.get(), "gv_main");
  image = child<QDisplayWidget>(window.get(), "cameraview");
  QVERIFY(view->showsEmptyHint());
  QCOMPARE(view->emptyHint(),
           QStringLiteral("The sequence has no sets yet. Add one with Add Set (Ctrl+Shift+A), or "
                          "load a sequence file with Load (Ctrl+O)."));
  QVERIFY(image->showsPlaceholder());
  QCOMPARE(image->placeholderText(),
           QStringLiteral("The camera image appears here once the sequence runs: Start Sequencer "
                          "(F5), then Live (F6) or Trigger (F7)."));
  // Adding a set removes the hint at once, with no need to wait for the event loop.
  window->findChild<QAction *>("action_addsequence")->trigger();
  QVERIFY(!view->showsEmptyHint());
  // The hint is painted over the empty view and gone once a set is there.
  window->findChild<QAction *>("action_new")->trigger();
  // After New, the hint may come back only once events are processed, hence the wait of up to ten
  // seconds.
  QTRY_VERIFY_WITH_TIMEOUT(view->showsEmptyHint(), 10000);
}

// Every command of the tool bar and the menus can be reached without a
// mouse: the menu bar opens with Alt (the style's menu navigation), and a
// command that no menu holds has a key of its own; no key is given twice.
void TestMainWindowShell::everyCommandCanBeReachedFromTheKeyboard() {
  auto window = makeWindow(1);
  // Parented to the window, the controller is deleted with it; the test expects its action_record
  // on the tool bar with Ctrl+R.
  new RecordingController(window.get());  // as the program has it
  auto *bar = child<QMenuBar>(window.get(), "mb_mainwindow");
  QVERIFY(bar->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, bar));
  QSet<QAction *> inMenus;
  // std::function lets the lambda call itself, so actions in sub-menus, at any depth, are
  // collected as well.
  std::function<void(QMenu *)> collect = [&](QMenu *menu) {
    for (QAction *action : menu->actions()) {
      inMenus.insert(action);
      if (action->menu()) collect(action->menu());
    }
  };
  for (QAction *action : bar->actions()) collect(action->menu());
  auto *tools = child<QToolBar>(window.get(), "tb_mainwindow");
  QVERIFY(tools->actions().contains(window->findChild<QAction *>("action_record")));
  // Separators are skipped; every other tool-bar action must be in a menu or have a shortcut, and
  // its object name is the failure message.
  for (QAction *action : tools->actions()) {
    if (action->isSeparator()) continue;
    QVERIFY2(inMenus.contains(action) || !action->shortcut().isEmpty(),
             qPrintable(action->objectName()));
  }
  // owners maps each shortcut in portable text, such as "Ctrl+Shift+A", to the first action that
  // uses it; a second action with the same key fails and names both. Only each action's primary
  // shortcut is compared.
  QMap<QString, QString> owners;
  for (QAction *action : window->findChildren<QAction *>()) {
    const QString key = action->shortcut().toString(QKeySequence::PortableText);
    if (key.isEmpty()) continue;
    QVERIFY2(!owners.contains(key),
             qPrintable(key + " on " + owners.value(key) + " and " + action->objectName()));
    owners.insert(key, action->objectName());
  }
  // Two fixed owners: F5 runs the sequencer and Ctrl+R belongs to the recorder's action.
  QCOMPARE(owners.value("F5"), QStringLiteral("action_run"));
  QCOMPARE(owners.value("Ctrl+R"), QStringLiteral("action_record"));
}

void TestMainWindowShell::exitEndsTheLoopWithoutStoring() {
  auto window = makeWindow(1);
  // QCoreApplication::exit ends running event loops, so a local loop is enough to see what Exit
  // does.
  QEventLoop loop;
  // A zero-delay timer fires only once loop.exec() is running, so Exit is triggered from inside
  // that loop.
  QTimer::singleShot(0, window.get(),
                     [&]() { window->findChild<QAction *>("action_exitapp")->trigger(); });
  // The loop must return code 0 after Exit.
  QCOMPARE(loop.exec(), 0);
  QVERIFY(window->isVisible());  // no close event reached the window
  // Exit must store nothing: the settings hold no key at all afterwards.
  QVERIFY(QSettings().allKeys().isEmpty());
}

void TestMainWindowShell::storedGeometryComesBack() {
  {
    auto window = makeWindow(1);
    // The size is changed before the close, so the stored geometry differs from the first-start
    // size.
    window->resize(700, 500);
    QVERIFY(window->close());
  }
  // A value is planted under event/geometry before the second window is made, so the check after
  // its close shows that the window never writes this key.
  QSettings().setValue("event/geometry", QByteArray("read but never written"));
  auto window = makeWindow(1);
  // The second window comes back at the size stored by the first one's close.
  QCOMPARE(window->size(), QSize(700, 500));
  QVERIFY(window->close());
  QCOMPARE(QSettings().value("event/geometry").toByteArray(), QByteArray("read but never written"));
}

void TestMainWindowShell::aboutBoxes() {
  auto window = makeWindow(1);
  window->findChild<QAction *>("action_Cameraapplication")->trigger();
  // The About box is created as a child of the window, so findChild reaches it.
  auto *about = window->findChild<AboutBox *>();
  QVERIFY(about);
  QVERIFY(about->isVisible());
  QVERIFY(!about->isModal());  // shown without blocking
  // The box is closed here, so it does not stay open while About Qt is triggered.
  about->close();

  window->findChild<QAction *>("action_Cameraqt")->trigger();  // answered by the hook
  // Exactly one box was recorded, the About Qt box, and it went to the answerer instead of being
  // shown.
  QCOMPARE(m_answerer->boxes.size(), 1);
  QCOMPARE(m_answerer->boxes.first().title, QStringLiteral("About Qt"));
}

// QTEST_MAIN supplies main(), which creates the application object and runs every private slot of
// the test object.
QTEST_MAIN(TestMainWindowShell)
#include "tst_mainwindow_shell.moc"
