// tst_dialog_framework.cpp - the dialog framework on its own: templates to
// widgets, dialog units, handler binding, keyboard and close rules, posted
// messages, picture windows, the system menu and the quit message.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "dialog_framework.h"

using namespace vexo_dlg;

namespace {

// Template in dialog units that every test builds on; the ids 10 to 17 are the items the tests
// look up. The group box has no id, 11 starts disabled, 13 hidden, 14 is a read-only centred edit,
// 15 has both a doubled and a single ampersand, 16 is the black frame that becomes a picture
// control, and 17 is a number-only edit.
DialogTemplate testTemplate() {
  DialogTemplate t;
  t.caption = "Test dialog";
  t.width = 200;
  t.height = 120;
  t.controls = {
      {kNoId, ControlKind::GroupBox, "Group", kStyleNone, 5, 5, 100, 60},
      {10, ControlKind::PushButton, "&Run", kStyleNone, 10, 15, 50, 14},
      {11, ControlKind::AutoCheckBox, "Check", kStyleDisabled, 10, 32, 50, 10},
      {12, ControlKind::AutoRadioButton, "One", kStyleNone, 10, 44, 50, 10},
      {13, ControlKind::AutoRadioButton, "Two", kStyleHidden, 60, 44, 40, 10},
      {14, ControlKind::Edit, "text", kStyleReadOnly | kStyleCenter, 110, 5, 80, 12},
      {15, ControlKind::Label, "A && B &x", kStyleNone, 110, 20, 80, 8},
      {16, ControlKind::BlackFrame, "", kStyleNone, 110, 40, 80, 60},
      {17, ControlKind::Edit, "", kStyleNumber, 10, 70, 50, 12},
  };
  return t;
}

// A dialog that records what reaches its handlers.
class RecordingDialog : public Dialog {
 public:
  // Each handler appends one word to events, so a test can compare the whole order of calls, init
  // first.
  RecordingDialog() : Dialog(testTemplate()) {
    onCommand(10, [this] { events << QStringLiteral("run"); });
    // The handler reads the box's state when it runs, so a click that checks the box records
    // "check 1".
    onCommand(11, [this] { events << QStringLiteral("check %1").arg(isButtonChecked(11)); });
    onMessage(0x500, [this](uintptr_t w, intptr_t l) {
      events << QStringLiteral("message %1 %2").arg(w).arg(l);
      // Records whether the handler runs on the dialog's own thread, even when the message was
      // posted from another thread.
      messageOnGuiThread = QThread::currentThread() == thread();
      return intptr_t(0);
    });
    onSysCommand([this](uint32_t command) { events << QStringLiteral("sys %1").arg(command); });
    onMouseMove([this](Qt::MouseButtons, QPoint point) { lastMove = point; });
    onDestroy([this] { events << QStringLiteral("destroy"); });
  }
  // Destroys the window while events still exists, since the destroy handler writes to it.
  ~RecordingDialog() override { DestroyWindow(); }

  bool OnInitDialog() override {
    events << QStringLiteral("init");
    return Dialog::OnInitDialog();
  }
  void OnOK() override {
    events << QStringLiteral("ok");
    Dialog::OnOK();
  }
  void OnCancel() override {
    events << QStringLiteral("cancel");
    Dialog::OnCancel();
  }

  QStringList events;
  bool messageOnGuiThread = false;
  QPoint lastMove{-1, -1};
};

}  // namespace

class TestDialogFramework : public QObject {
  Q_OBJECT

 private slots:
  // A quit message stays pending after quitMessageEndsModalDialog, and with one pending every
  // later DoModal would end at once; each test starts without it.
  void init() { clearQuitMessage(); }

  void dialogUnitsConvertWithBaseUnits_data() {
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("baseY");
    QTest::addColumn<QRect>("units");
    QTest::addColumn<QRect>("pixels");
    // The expected pixels are x·baseX/4 and y·baseY/8 rounded half up: 595·6/4 = 892.5 gives 893,
    // 406·13/8 = 659.75 gives 660, 115·13/8 = 186.875 gives 187.
    QTest::newRow("classic 6x13") << 6 << 13 << QRect(595, 406, 164, 115)
                                  << QRect(893, 660, 246, 187);
    // With 7 and 15: 2·7/4 = 3.5 rounds up to 4, and 3·15/8 = 5.625 rounds to 6.
    QTest::newRow("rounding halves up") << 7 << 15 << QRect(1, 1, 2, 3) << QRect(2, 2, 4, 6);
    QTest::newRow("zero") << 6 << 13 << QRect(0, 0, 0, 0) << QRect(0, 0, 0, 0);
  }
  void dialogUnitsConvertWithBaseUnits() {
    QFETCH(int, baseX);
    QFETCH(int, baseY);
    QFETCH(QRect, units);
    QFETCH(QRect, pixels);
    const DialogUnits du(baseX, baseY);
    QCOMPARE(du.toPixels(units.x(), units.y(), units.width(), units.height()), pixels);
  }

  void dialogUnitsFollowTheFont() {
    const DialogUnits small(dialogFont("MS Sans Serif", 8));
    const DialogUnits large(dialogFont("MS Sans Serif", 16));
    // Only lower bounds and order are checked, because the real base units depend on the fonts
    // present on the machine.
    QVERIFY(small.baseX() >= 3 && small.baseY() >= 8);
    QVERIFY(large.baseX() > small.baseX());
    QVERIFY(large.baseY() > small.baseY());
  }

  void templateBuildsControls() {
    RecordingDialog dialog;
    dialog.create();
    QCOMPARE(dialog.events, QStringList{"init"});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Test dialog"));
    // The window gets the template's 200 by 120 units converted with the dialog's own base units.
    QCOMPARE(dialog.size(), QSize(dialog.units().toPixelsX(200), dialog.units().toPixelsY(120)));

    QVERIFY(dialog.itemAs<QPushButton>(10));
    QCOMPARE(dialog.itemText(10), QStringLiteral("&Run"));
    QVERIFY(dialog.itemAs<QCheckBox>(11));
    QVERIFY(!dialog.isItemEnabled(11));
    QVERIFY(dialog.itemAs<QRadioButton>(13)->isHidden());
    auto *edit = dialog.itemAs<QLineEdit>(14);
    QVERIFY(edit && edit->isReadOnly());
    QCOMPARE(edit->alignment(), Qt::AlignCenter);
    // A label loses its mnemonic marks: "&&" becomes one ampersand and a single "&" goes away. The
    // button at 706 keeps its "&Run".
    QCOMPARE(dialog.itemText(15), QStringLiteral("A & B x"));  // prefix marks removed
    QVERIFY(dialog.picture(16));
    QVERIFY(dialog.itemWindow(16));
    QVERIFY(!dialog.itemWindow(14));
    QCOMPARE(dialog.itemRect(10), dialog.units().toPixels(10, 15, 50, 14));
    // The client area of item 16 lies inside its frame, so it is narrower than the item's full
    // rectangle.
    QVERIFY(dialog.itemClientRect(16).width() < dialog.itemRect(16).width());  // inside the frame

    // Digits only in a number field.
    auto *number = dialog.itemAs<QLineEdit>(17);
    QTest::keyClicks(number, QStringLiteral("1a2-3"));
    // Letters and the minus sign are dropped, so "1a2-3" leaves only "123".
    QCOMPARE(number->text(), QStringLiteral("123"));

    // The group box lies behind the button it frames and takes no clicks.
    auto *box = dialog.findChild<QGroupBox *>();
    QVERIFY(box->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The button lies inside the group box, yet childAt finds the button, because the box lets
    // mouse events through.
    QCOMPARE(dialog.childAt(dialog.itemRect(10).center()), dialog.item(10));
  }

  void clicksReachTheirHandlers() {
    RecordingDialog dialog;
    dialog.create();
    dialog.show();
    QTest::mouseClick(dialog.item(10), Qt::LeftButton);
    // Item 11 is disabled by the template and would ignore the click; enabling it first lets
    // "check 1" be recorded.
    dialog.enableItem(11, true);
    QTest::mouseClick(dialog.item(11), Qt::LeftButton, {}, dialog.item(11)->rect().center());
    QCOMPARE(dialog.events, (QStringList{"init", "run", "check 1"}));
  }

  void radioButtonCanBeCleared() {
    RecordingDialog dialog;
    dialog.create();
    dialog.checkButton(12, true);
    QVERIFY(dialog.isButtonChecked(12));
    dialog.checkButton(13, true);
    // Checking 13 unchecks 12, even though 13 is hidden.
    QVERIFY(!dialog.isButtonChecked(12));  // one of the group at a time
    // A radio button can also be cleared directly, which leaves the whole group unchecked.
    dialog.checkButton(13, false);
    QVERIFY(!dialog.isButtonChecked(13));
    QVERIFY(!dialog.isButtonChecked(12));
  }

  void keysAndCloseBoxEndTheDialog_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter without default button") << int(Qt::Key_Return) << "ok" << IDOK;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << "cancel" << IDCANCEL;
    // Key 0 stands for the close box: the test closes the dialog instead of pressing a key.
    QTest::newRow("close box") << 0 << "cancel" << IDCANCEL;
  }
  void keysAndCloseBoxEndTheDialog() {
    QFETCH(int, key);
    QFETCH(QString, handler);
    QFETCH(int, result);
    RecordingDialog dialog;
    // DoModal blocks, so the key press is queued with a zero timer and runs once the modal loop is
    // running.
    QTimer::singleShot(0, &dialog, [&] {
      // The focus is on an edit, not a button, so Return is handled by the dialog and reaches OnOK
      // when there is no default button.
      dialog.item(14)->setFocus();  // an edit: Enter goes to the dialog
      if (key)
        QTest::keyClick(&dialog, Qt::Key(key));
      else
        dialog.close();
    });
    QCOMPARE(dialog.DoModal(), result);
    // The OK or Cancel handler runs before the window is destroyed, and the destroy handler runs
    // only once.
    QCOMPARE(dialog.events, (QStringList{"init", handler, "destroy"}));
    QVERIFY(dialog.isDestroyed());
  }

  void enterPressesTheDefaultButton() {
    DialogTemplate t = testTemplate();
    t.controls.push_back({20, ControlKind::DefaultPushButton, "OK", kStyleNone, 150, 100, 40, 14});
    Dialog dialog(t);
    int pressed = 0;
    dialog.onCommand(20, [&] { ++pressed; });
    dialog.create();
    dialog.show();
    dialog.item(14)->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(pressed, 1);
    // Pressing the default button only runs its command handler: unlike the Enter row above, the
    // dialog stays open.
    QVERIFY(dialog.isVisible());
    dialog.DestroyWindow();
  }

  void postedMessageArrivesOnGuiThread() {
    RecordingDialog dialog;
    dialog.create();
    VexoWindow *window = dialog.window();
    // The dialog's VexoWindow post callback is called from a plain thread, as the camera library
    // may do; the message is then queued to the dialog.
    std::thread poster([window] { window->post(window->context, 0x500, 0x1000, 7); });
    poster.join();
    // QTRY keeps the event loop running until the queued message arrives; the two entries are init
    // and the message.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.events.size(), 2, 30000);
    // The wparam 0x1000 is printed in decimal as 4096.
    QCOMPARE(dialog.events.last(), QStringLiteral("message 4096 7"));
    QVERIFY(dialog.messageOnGuiThread);
  }

  void pictureShowsDrawnFrameUntilBitmap() {
    RecordingDialog dialog;
    dialog.create();
    PictureControl *picture = dialog.picture(16);
    VexoWindow *window = dialog.itemWindow(16);
    // 2 x 1 pixels, padded rows: blue, green, red, unused.
    const uint8_t pixels[12] = {255, 0, 0, 0, 0, 0, 255, 0, 9, 9, 9, 9};
    // A draw on the GUI thread copies the frame at once, so showsFrame is already true on the next
    // line.
    window->draw(window->context, pixels, 2, 1, 12, VEXO_RENDER_STRETCH);
    QVERIFY(picture->showsFrame());
    // The bytes are in BGRX order: a first byte of 255 is blue, qRgb(0, 0, 255).
    QCOMPARE(picture->frame().pixel(0, 0), qRgb(0, 0, 255));
    QCOMPARE(picture->frame().pixel(1, 0), qRgb(255, 0, 0));
    picture->drawPolyline(QPen(Qt::red, 2), {QPoint(1, 1), QPoint(5, 1)});
    QCOMPARE(picture->overlayCount(), 1);
    picture->setBitmap(QPixmap(4, 4));
    QVERIFY(!picture->showsFrame());
    QCOMPARE(picture->overlayCount(), 0);

    // A draw from another thread arrives on the GUI thread.
    std::thread drawer([window, &pixels] { window->draw(window->context, pixels, 2, 1, 12, 2); });
    drawer.join();
    QTRY_VERIFY_WITH_TIMEOUT(picture->showsFrame(), 30000);
    // A short pitch is refused, not read past the buffer.
    const int before = picture->drawCount();
    // A width of 4 needs a pitch of at least 16 bytes; 12 is refused before anything is read, so
    // drawCount stays the same.
    window->draw(window->context, pixels, 4, 1, 12, 2);
    QCOMPARE(picture->drawCount(), before);
  }

  // Frames drawn from another thread are shrunk into the memory of the
  // picture shown before the current one; a copy of a picture that someone
  // still holds is never written over.
  void drawsFromAnotherThreadReuseThePreviousPicture() {
    RecordingDialog dialog;
    dialog.create();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    PictureControl *picture = dialog.picture(16);
    VexoWindow *window = dialog.itemWindow(16);
    const QSize client = picture->clientRect().size();
    // Twice the client size in each direction makes the stretch draw from another thread shrink
    // the frame to the client area.
    const int width = client.width() * 2, height = client.height() * 2;
    // Draws a grey frame; the memory of the picture then shown, or 0 when
    // the control does not show that frame shrunk to its client area.
    auto drawGrey = [&](int level) -> quintptr {
      std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, uint8_t(level));
      const int before = picture->drawCount();
      std::thread drawer([&] {
        window->draw(window->context, pixels.data(), width, height, width * 4, VEXO_RENDER_STRETCH);
      });
      drawer.join();
      // qWaitFor runs the event loop, so the queued showFrameOfSize call can run.
      if (!QTest::qWaitFor([&] { return picture->drawCount() > before; })) return 0;
      const QImage shown = picture->frame();
      // The shrunk picture must have the client's size and the frame's grey level, otherwise the
      // draw did not take that path.
      if (shown.size() != client || shown.pixel(1, 1) != qRgb(level, level, level)) return 0;
      return reinterpret_cast<quintptr>(shown.constBits());
    };
    const quintptr first = drawGrey(10);
    const quintptr second = drawGrey(20);
    // The first two draws find no spare picture, so each gets new memory.
    QVERIFY(first != 0 && second != 0 && second != first);
    // The frame after the second draw hands back the first picture as the spare, and nothing else
    // holds it, so the third draw shrinks into its memory.
    QCOMPARE(drawGrey(30), first);  // the first picture's memory, written over
    QCOMPARE(drawGrey(40), second);

    // kept shares the memory of the picture from the fourth draw.
    const QImage kept = picture->frame();  // shown elsewhere, say
    QVERIFY(drawGrey(50) != 0);
    // The fifth draw makes that shared picture the spare; the sixth draw must not write into it
    // and takes new memory.
    QVERIFY(drawGrey(60) != 0);  // would have gone into the kept picture's memory
    QCOMPARE(kept.pixel(1, 1), qRgb(40, 40, 40));
  }

  // A new frame repaints the area inside the border, not the border: a
  // control that shows a new picture at every mouse move (the magnifier)
  // does not stroke its border again each time. The border still shows.
  void newFrameRepaintsOnlyInsideTheBorder() {
    RecordingDialog dialog;
    dialog.create();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    PictureControl *picture = dialog.picture(16);
    // The filter records the rectangle of every paint event and returns false, so the control
    // still paints.
    struct PaintedRects : QObject {
      QVector<QRect> rects;
      bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) rects << static_cast<QPaintEvent *>(event)->rect();
        return false;
      }
    } painted;
    picture->installEventFilter(&painted);
    const uint8_t pixels[8] = {0, 200, 0, 0, 0, 200, 0, 0};  // two green pixels
    VexoWindow *window = dialog.itemWindow(16);
    for (int i = 0; i < 3; ++i) {
      // Each draw is on the GUI thread; processEvents delivers the paint that the new frame asked
      // for.
      window->draw(window->context, pixels, 2, 1, 8, VEXO_RENDER_STRETCH);
      QCoreApplication::processEvents();
    }
    QVERIFY(!painted.rects.isEmpty());
    for (const QRect &rect : painted.rects)
      QVERIFY2(picture->contentsRect().contains(rect),
               qPrintable(QStringLiteral("painted %1,%2 %3x%4")
                              .arg(rect.x())
                              .arg(rect.y())
                              .arg(rect.width())
                              .arg(rect.height())));
    const QImage shown = picture->grab().toImage();
    // The left edge halfway down is the frame's black border; the centre is the stretched green
    // frame.
    QCOMPARE(shown.pixelColor(0, shown.height() / 2), QColor(Qt::black));  // the border
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0, 200, 0));
  }

  // A field drawn through CachedFieldStyle looks as one drawn by the
  // application's style, in every state a dialog gives its fields; a new
  // text draws no new panel.
  void cachedFieldStyleLooksTheSame_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("readOnlyLook");
    QTest::addColumn<bool>("focused");
    QTest::newRow("input field") << true << false << false;
    QTest::newRow("read-only field") << true << true << false;
    QTest::newRow("disabled field") << false << false << false;
    QTest::newRow("focused field") << true << false << true;
  }

  void cachedFieldStyleLooksTheSame() {
    QFETCH(bool, enabled);
    QFETCH(bool, readOnlyLook);
    QFETCH(bool, focused);
    QWidget window;
    window.resize(300, 60);
    QLineEdit plain(QStringLiteral("R:123"), &window);
    QLineEdit cached(QStringLiteral("R:123"), &window);
    plain.setGeometry(10, 10, 90, 22);
    cached.setGeometry(110, 10, 90, 22);
    CachedFieldStyle style(&window);
    cached.setStyle(&style);
    for (QLineEdit *edit : {&plain, &cached}) {
      // Only the field being compared may have the focus (and its frame).
      if (!focused) edit->setFocusPolicy(Qt::NoFocus);
      edit->setEnabled(enabled);
      edit->setReadOnly(readOnlyLook);
      if (readOnlyLook) {
        QPalette palette = edit->palette();
        // The read-only look paints the field with the window colour, as the dialog does for its
        // read-only fields.
        palette.setBrush(QPalette::Base, palette.window());
        edit->setPalette(palette);
      }
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (focused) {
      window.activateWindow();
      cached.setFocus();
    }
    // Each field grabbed with the focus it has when the other is compared.
    auto grabField = [&](QLineEdit &edit) {
      if (focused) edit.setFocus();
      QCoreApplication::processEvents();
      return edit.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage expected = grabField(plain);
    const QImage shown = grabField(cached);
    QCOMPARE(shown.size(), expected.size());
    // The cached panel is composed over the background instead of drawn
    // onto it: its edge pixels may round one step apart.
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
    // A difference of up to two steps per colour channel is accepted; the panels' edges may round
    // differently.
    QVERIFY2(worst <= 2, qPrintable(QStringLiteral("differs by %1").arg(worst)));

    const int panels = style.panelsDrawn();
    QVERIFY(panels >= 1);
    for (int i = 0; i < 5; ++i) {
      cached.setText(QString::number(100 + i));
      cached.repaint();
    }
    // Five new texts and repaints leave the panel count unchanged, and the last text, "104", is
    // shown.
    QCOMPARE(style.panelsDrawn(), panels);
    QCOMPARE(cached.text(), QStringLiteral("104"));
  }

  void mouseMoveOverPictureReachesDialog() {
    RecordingDialog dialog;
    dialog.create();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint overPicture = dialog.itemRect(16).topLeft() + QPoint(3, 4);
    QTest::mouseMove(&dialog, overPicture);
    // The move lands on the picture, yet the dialog's handler sees it, in the dialog's
    // coordinates.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.lastMove, overPicture, 30000);
    QCOMPARE(dialog.childAt(overPicture), nullptr);  // the picture is transparent to the mouse
  }

  void systemMenuEntrySendsItsCommand() {
    RecordingDialog dialog;
    dialog.create();
    dialog.appendSystemMenuSeparator();
    dialog.appendSystemMenuItem(0x10, QStringLiteral("&About"));
    const QList<QAction *> actions = dialog.systemMenu()->actions();
    // Only the two entries added here are expected in the system menu.
    QCOMPARE(actions.size(), 2);
    QVERIFY(actions[0]->isSeparator());
    QCOMPARE(actions[1]->text(), QStringLiteral("&About"));
    actions[1]->trigger();
    // Triggering the entry sends its id, 0x10, as system command 16.
    QCOMPARE(dialog.events.last(), QStringLiteral("sys 16"));
  }

  void quitMessageEndsModalDialog() {
    RecordingDialog dialog;
    // Queued so that it runs inside the modal loop.
    QTimer::singleShot(0, &dialog, [] { PostQuitMessage(3); });
    // The quit message ends the loop with -1, not with its exit code; neither the OK nor the
    // Cancel handler runs.
    QCOMPARE(dialog.DoModal(), -1);
    QCOMPARE(dialog.events, (QStringList{"init", "destroy"}));
    QVERIFY(quitMessagePosted());
    QCOMPARE(quitExitCode(), 3);

    // With the quit message pending a dialog ends at once, unseen.
    RecordingDialog next;
    // The quit message is still pending here, so this DoModal returns -1 without showing the
    // dialog.
    QCOMPARE(next.DoModal(), -1);
    QVERIFY(!next.isVisible());
    QCOMPARE(next.events, (QStringList{"init", "destroy"}));
  }

  void messageBoxHookSeesTitleAndText() {
    MessageBoxRequest seen;
    // The hook records the request and answers IDOK, so no real box appears. It is reset
    // afterwards so that later tests are not affected.
    setMessageBoxHook([&](const MessageBoxRequest &request) {
      seen = request;
      return IDOK;
    });
    QCOMPARE(messageBox(QStringLiteral("INFO: hello"), MessageIcon::Information), IDOK);
    setMessageBoxHook({});
    // The expected title is the name of the test program.
    QCOMPARE(seen.title, QStringLiteral("tst_dialog_framework"));
    QCOMPARE(seen.text, QStringLiteral("INFO: hello"));
    QCOMPARE(seen.icon, MessageIcon::Information);
  }

  void beepGoesToHook() {
    QList<QPair<int, int>> beeps;
    setBeepHook([&](int hz, int ms) { beeps.append({hz, ms}); });
    beep(2000, 100);
    setBeepHook({});
    QCOMPARE(beeps, (QList<QPair<int, int>>{{2000, 100}}));
  }

  void waitCursorLastsUntilIdle() {
    showWaitCursorUntilIdle();
    QVERIFY(waitCursorShown());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // QTRY keeps the event loop running; once it is idle, the wait cursor and its override are
    // gone.
    QTRY_VERIFY_WITH_TIMEOUT(!waitCursorShown(), 30000);
    QVERIFY(!QApplication::overrideCursor());
  }
};

// Creates the application object that the widgets need and runs each private slot as a test.
QTEST_MAIN(TestDialogFramework)
#include "tst_dialog_framework.moc"
