// tst_widgets.cpp - the display widget, the toggle button, the styles, the
// message boxes and the About box.
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "aboutbox.h"
#include "displayscaler.h"
#include "qdisplaywidget.h"
#include "qtogglebutton.h"
#include "styles.h"

namespace {

QSharedPointer<QImage> frame(int width, int height) {
  auto image = QSharedPointer<QImage>::create(width, height, QImage::Format_RGB888);
  image->fill(QColor(10, 200, 30));
  return image;
}

// Answers the next modal message box with `button` once it is shown.
void answerNextMessageBox(QMessageBox::StandardButton button, QString *text = nullptr,
                          QString *title = nullptr) {
  // A zero-delay single shot runs once the event loop turns again, which happens inside the
  // message box's own modal loop; if no modal box is active yet, the lambda calls the function
  // again, arming a fresh single shot and so polling on each pass until one appears. The text and
  // title pointers are written later, so what they point to must outlive the box.
  QTimer::singleShot(0, [=]() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) return answerNextMessageBox(button, text, title);
    if (text) *text = box->text();
    if (title) *title = box->windowTitle();
    // Clicking the standard button ends the box's modal loop, so the message function returns that
    // button as its result.
    box->button(button)->click();
  });
}

}  // namespace

// QTest runs these private slots one after another in the order they are declared, each on a
// freshly built widget.
class TestWidgets : public QObject {
  Q_OBJECT

 private slots:
  void displayScalesToItsWidth_data();
  void displayScalesToItsWidth();
  void displayKeepsThePictureOnResizeAndEmptyFrames();
  void displayShowsThePictureAndRepaintsOnlyItself();
  void displayPictureIsSmoothWhenSmallerAndExactOtherwise();
  void displayNamesTheSetOfTheShownPicture();
  void toggleRestoresTheStyleItHad();
  void togglePressEmitsIdAndState();
  void toggleTakesNoFocus();
  void styleSheetFromResources();
  void setBoxFragments();
  void messageBoxesAnswer_data();
  void messageBoxesAnswer();
  void aboutBoxShowsVersionAndCloses();
};

// The shown height is the frame's height scaled by displayWidth / frameWidth: 1024 * 640 / 1280 =
// 512, 480 * 1280 / 640 = 960, and 480 * 320 / 641 is about 239.6, so the expected 240 means
// rounding to nearest rather than truncating.
void TestWidgets::displayScalesToItsWidth_data() {
  QTest::addColumn<QSize>("frameSize");
  QTest::addColumn<int>("displayWidth");
  QTest::addColumn<QSize>("shown");
  QTest::newRow("sxga into 640") << QSize(1280, 1024) << 640 << QSize(640, 512);
  QTest::newRow("vga into 1280 (upscaled)") << QSize(640, 480) << 1280 << QSize(1280, 960);
  QTest::newRow("odd width") << QSize(641, 480) << 320 << QSize(320, 240);
}

void TestWidgets::displayScalesToItsWidth() {
  QFETCH(QSize, frameSize);
  QFETCH(int, displayWidth);
  QFETCH(QSize, shown);
  QDisplayWidget display;
  // The height of 300 is smaller than the expected 512, so only the width bounds the picture.
  display.resize(displayWidth, 300);
  display.setImage(frame(frameSize.width(), frameSize.height()));
  // The picture may arrive after setImage returns, so the size is polled for up to ten seconds.
  QTRY_COMPARE_WITH_TIMEOUT(display.pixmap().size(), shown, 10000);
}

// When a picture is on the screen the display names the sequencer set of
// its frame (the active-set mark follows it), -1 for a frame without one.
void TestWidgets::displayNamesTheSetOfTheShownPicture() {
  QDisplayWidget display;
  display.resize(320, 240);
  QSignalSpy shown(&display, &QDisplayWidget::pictureShown);
  auto withSet = frame(640, 480);
  // The set number travels as the image's "sequencerSet" text; the plain frame below has none and
  // is reported as -1.
  withSet->setText(QStringLiteral("sequencerSet"), QStringLiteral("7"));
  display.setImage(withSet);
  QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 10000);
  QCOMPARE(shown.at(0).at(0).toInt(), 7);
  display.setImage(frame(640, 480));
  QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 10000);
  QCOMPARE(shown.at(1).at(0).toInt(), -1);
}

void TestWidgets::displayKeepsThePictureOnResizeAndEmptyFrames() {
  QWidget window;  // the display sits inside a window, as in the editor
  auto *display = new QDisplayWidget(&window);
  // Ignored policies in both directions keep the pixmap's size from pushing on the window's
  // layout.
  QCOMPARE(display->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
  QCOMPARE(display->sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
  display->resize(640, 480);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto image = frame(1280, 1024);
  // The weak pointer turns null only when no shared reference is left, which shows the display let
  // go of the frame after showing it.
  const QWeakPointer<QImage> watch = image;
  display->setImage(image);
  image.reset();
  QTRY_COMPARE_WITH_TIMEOUT(display->picturesShown(), 1, 10000);
  QVERIFY(watch.isNull());  // the display keeps no reference to the frame
  // A resize does not rescale the current picture: it keeps its 640x512 size until the next frame
  // comes.
  display->resize(320, 240);
  QCOMPARE(display->width(), 320);
  QCOMPARE(display->pixmap().size(), QSize(640, 512));
  // A null frame is dropped: the count of shown pictures and the old pixmap both stay as they
  // were.
  display->setImage(QSharedPointer<QImage>());
  QTest::qWait(50);
  QCOMPARE(display->picturesShown(), 1);
  QCOMPARE(display->pixmap().size(), QSize(640, 512));
  display->setImage(frame(1280, 1024));
  // The next frame is scaled to the new width: 1024 * 320 / 1280 = 256.
  QTRY_COMPARE_WITH_TIMEOUT(display->pixmap().size(), QSize(320, 256), 10000);
}

// The picture sits at the left edge, centred vertically, on the widget's
// background. A new picture repaints the display alone: not the dock that
// holds it (its title bar would be laid out again at every frame).
void TestWidgets::displayShowsThePictureAndRepaintsOnlyItself() {
  QDockWidget dock(QStringLiteral("Camera Image"));
  auto *display = new QDisplayWidget;
  dock.setWidget(display);
  dock.resize(400, 400);
  dock.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dock));
  const int width = display->width(), height = display->height();
  // A 2:1 frame scaled to the display's width is width wide and width / 2 high.
  display->setImage(frame(width * 2, width));  // shown width x width / 2
  QTRY_COMPARE_WITH_TIMEOUT(display->picturesShown(), 1, 10000);
  // Flushes the paints left over from the first picture so they are not counted below.
  QCoreApplication::processEvents();

  struct PaintCounter : QObject {
    int paints = 0;
    // Returning false only counts the event; it still reaches the widget.
    bool eventFilter(QObject *, QEvent *event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } dockPaints, displayPaints;
  dock.installEventFilter(&dockPaints);
  display->installEventFilter(&displayPaints);
  for (int shown = 2; shown <= 4; ++shown) {
    display->setImage(frame(width * 2, width));
    QTRY_COMPARE_WITH_TIMEOUT(display->picturesShown(), shown, 10000);
    QCoreApplication::processEvents();
  }
  // Three new pictures give exactly three paints of the display and none of the dock.
  QCOMPARE(displayPaints.paints, 3);
  QCOMPARE(dockPaints.paints, 0);

  const QImage seen = display->grab().toImage();
  // The picture is centred vertically; for example a 380-high, 400-wide display shows a 200-high
  // picture starting at row 90.
  const int top = (height - width / 2) / 2;
  QCOMPARE(seen.pixelColor(1, top + 1), QColor(10, 200, 30));
  QCOMPARE(seen.pixelColor(width - 2, top + width / 2 - 2), QColor(10, 200, 30));
  // One pixel above and one below the picture show the palette's window colour.
  QCOMPARE(seen.pixelColor(width / 2, top - 2), display->palette().color(QPalette::Window));
  QCOMPARE(seen.pixelColor(width / 2, top + width / 2 + 1),
           display->palette().color(QPalette::Window));
}

// What the user sees of a frame: a smaller picture shows the mean of the
// pixels it covers (a one-pixel checkerboard turns grey, not black or white),
// 1:1 shows every pixel as it is, and a larger picture shows each pixel as
// an exact block.
void TestWidgets::displayPictureIsSmoothWhenSmallerAndExactOtherwise() {
  // Neighbouring pixels alternate between white and (0, 60, 120), so any even area averages to
  // about (128, 158, 188).
  QImage checker(640, 480, QImage::Format_RGB888);
  for (int y = 0; y < checker.height(); ++y)
    for (int x = 0; x < checker.width(); ++x)
      checker.setPixel(x, y, ((x + y) & 1) ? qRgb(255, 255, 255) : qRgb(0, 60, 120));
  // 320 is an exact half, while 213 and 100 give uneven ratios where each output pixel covers a
  // varying number of source pixels.
  for (int width : {320, 213, 100}) {
    const QImage small = DisplayScaler::scaleToWidth(checker, width);
    QCOMPARE(small.width(), width);
    QCOMPARE(small.format(), QImage::Format_RGB32);
    for (int y = 0; y < small.height(); y += 7) {
      for (int x = 0; x < small.width(); x += 5) {
        const QRgb p = small.pixel(x, y);
        // The mean of the two colours, within what an odd count of
        // covered pixels moves it.
        QVERIFY2(
            qAbs(qRed(p) - 128) <= 45 && qAbs(qGreen(p) - 158) <= 35 && qAbs(qBlue(p) - 188) <= 25,
            qPrintable(QString("width %1 at %2,%3").arg(width).arg(x).arg(y)));
      }
    }
  }
  const QImage same = DisplayScaler::scaleToWidth(checker, 640);
  QCOMPARE(same.size(), checker.size());
  // At 1:1 the pixels come back unchanged, only converted to RGB32.
  QCOMPARE(same, checker.convertToFormat(QImage::Format_RGB32));
  const QImage larger = DisplayScaler::scaleToWidth(checker, 1920);
  QCOMPARE(larger.size(), QSize(1920, 1440));
  // 1920 is three times 640, so every source pixel becomes a 3x3 block and output pixel (x, y)
  // equals source pixel (x / 3, y / 3).
  for (int y = 0; y < larger.height(); y += 11)
    for (int x = 0; x < larger.width(); x += 13)
      QCOMPARE(larger.pixel(x, y), checker.pixel(x / 3, y / 3));
  // An empty image or a zero width gives a null image.
  QVERIFY(DisplayScaler::scaleToWidth(QImage(), 100).isNull());
  QVERIFY(DisplayScaler::scaleToWidth(checker, 0).isNull());
}

// Switching on replaces the style sheet with the checked one; switching off restores the sheet the
// button had at the moment it was switched on.
void TestWidgets::toggleRestoresTheStyleItHad() {
  QToggleButton button(4, "AOI Offset X");
  const QString windowStyle = "QCheckBox { color: red; }";
  button.setStyleSheet(windowStyle);
  button.setChecked(true);
  QCOMPARE(button.styleSheet(), QString(QToggleButton::kCheckedStyleSheet));
  QVERIFY(button.styleSheet().endsWith("#2074C9; } "));
  button.setChecked(false);
  QCOMPARE(button.styleSheet(), windowStyle);
  // Switched on again after the window changed the style while it was off.
  button.setStyleSheet(QString());
  button.setChecked(true);
  button.setChecked(false);
  // The empty sheet set while off is what comes back, so the sheet is captured at each switch-on
  // rather than once at construction.
  QCOMPARE(button.styleSheet(), QString());
}

void TestWidgets::togglePressEmitsIdAndState() {
  QToggleButton button(16, "Flash");
  QCOMPARE(button.text(), QString("Flash"));
  QSignalSpy toggles(&button, &QToggleButton::toggle);
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  // A click is a press and a release; only the press flips the state, and clicked is never
  // emitted.
  QTest::mouseClick(&button, Qt::LeftButton);  // press flips, release does not
  QCOMPARE(toggles.count(), 1);
  // The toggle signal carries the id given at construction first and the new state second.
  QCOMPARE(toggles.at(0).at(0).toUInt(), 16u);
  QCOMPARE(toggles.at(0).at(1).toBool(), true);
  QTest::mouseClick(&button, Qt::LeftButton);
  QCOMPARE(toggles.count(), 2);
  QCOMPARE(toggles.at(1).at(1).toBool(), false);
  QCOMPARE(clicks.count(), 0);
  button.setChecked(true);  // a programmatic change reports too
  QCOMPARE(toggles.count(), 3);
}

void TestWidgets::toggleTakesNoFocus() {
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *edit = new QLineEdit(&window);
  auto *button = new QToggleButton(1, "Exposure", &window);
  layout->addWidget(edit);
  layout->addWidget(button);
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QCOMPARE(button->focusPolicy(), Qt::NoFocus);
  edit->setFocus();
  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(!button->hasFocus());
  // With no focus policy, neither a click nor Tab moves focus onto the button, yet the click still
  // checks it.
  QTest::keyClick(&window, Qt::Key_Tab);
  QVERIFY(!button->hasFocus());
  QVERIFY(button->isChecked());
}

void TestWidgets::styleSheetFromResources() {
  const QString base = loadStyleSheet("base.qss");
  QVERIFY(base.contains("QScollArea"));
  QVERIFY(base.contains("rgb(85, 170, 255)"));
  QVERIFY(base.indexOf("#654321") < base.lastIndexOf("QMenu::item:selected"));
  // A sheet that is not in the resources comes back as an empty string.
  QCOMPARE(loadStyleSheet("missing.qss"), QString());
  for (const char *icon :
       {"USB Connected.png", "USB Disconnected.png", "Workflow.png", "Create New.png",
        "Open Folder.png", "Undo.png", "Redo.png", "Save.png", "Cancel.png", "Plus.png",
        "Compact Camera.png", "Delete_2.png", "Circled Play.png", "Triggering.png", "icon.ico"}) {
    // The failure message names the icon that did not load.
    QVERIFY2(!QImage(QString(":/images/Icons8/%1").arg(icon)).isNull(), icon);
  }
}

void TestWidgets::setBoxFragments() {
  // Removing spaces lets the checks ignore how the fragments are formatted.
  auto compact = [](QString text) { return text.remove(' '); };
  QVERIFY(compact(SetBoxStyle).contains("#SequencerSet::title{min-width:200px;}"));
  QVERIFY(compact(SetBoxStyle).contains("background-color:rgb(240,240,240)"));
  QVERIFY(compact(SetTitleNormalStyle).startsWith("SequencerSet::title{"));
  QVERIFY(compact(SetTitleNormalStyle).contains("color:rgb(0,0,0)"));
  QVERIFY(compact(SetBorderNormalStyle).contains("border:1pxsolidrgb(200,200,200)"));
  QVERIFY(!SetBoxStyle.contains('%'));
  // The painted marks take their colours from the same constants.
  QCOMPARE(styleColor(ColorAccent), QColor(65, 150, 235));
  QCOMPARE(styleColor(ColorTextOnAccent), QColor(255, 255, 255));
  // styleColor also accepts a hex string: 0x10, 0x20 and 0x30 are 16, 32 and 48.
  QCOMPARE(styleColor(QStringLiteral("#102030")), QColor(16, 32, 48));
}

void TestWidgets::messageBoxesAnswer_data() {
  // Kind 0 is critical, 1 warning, 2 question, and any other value information, matching the
  // switch below.
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("answer");
  QTest::newRow("critical ok") << 0 << int(QMessageBox::Ok);
  QTest::newRow("warning ok") << 1 << int(QMessageBox::Ok);
  QTest::newRow("question no") << 2 << int(QMessageBox::No);
  QTest::newRow("question yes") << 2 << int(QMessageBox::Yes);
  QTest::newRow("information ok") << 3 << int(QMessageBox::Ok);
}

void TestWidgets::messageBoxesAnswer() {
  QFETCH(int, kind);
  QFETCH(int, answer);
  QWidget parent;
  QString text, title;
  // The answer must be armed before the call, because each message function blocks until its box
  // closes.
  answerNextMessageBox(QMessageBox::StandardButton(answer), &text, &title);
  int result = 0;
  switch (kind) {
    case 0:
      result = showCriticalMessage(&parent, "Camera failed.", "Vexo Sequencer");
      break;
    case 1:
      result = showWarningMessage(&parent, "No camera selected.", "Select Camera");
      break;
    case 2:
      result = askQuestion(&parent, "Delete the set?", QMessageBox::Yes, QMessageBox::No,
                           "Vexo Sequencer");
      break;
    default:
      result = showInformationMessage(&parent, "Saved.", "Vexo Sequencer");
  }
  QCOMPARE(result, answer);
  QVERIFY(!text.isEmpty());
  // Either title is accepted because the warning case uses "Select Camera".
  QVERIFY(title == "Vexo Sequencer" || title == "Select Camera");
}

void TestWidgets::aboutBoxShowsVersionAndCloses() {
  QWidget window;
  auto *box = new AboutBox(&window);
  QCOMPARE(box->windowTitle(), QString("About Vexo Sequencer"));
  // The About box opens at exactly this size, and its pushButton child hides it when clicked.
  QCOMPARE(box->size(), QSize(385, 212));
  auto *text = box->findChild<QTextBrowser *>("textBrowser");
  QVERIFY(text);
  QVERIFY(text->toPlainText().contains("Vexo Sequencer Application Version 1.0.2.8"));
  QVERIFY(text->toPlainText().contains("Norvane"));
  QVERIFY(text->openExternalLinks());
  auto *picture = box->findChild<QLabel *>("label");
  QVERIFY(picture && !picture->pixmap(Qt::ReturnByValue).isNull());
  box->show();
  QVERIFY(QTest::qWaitForWindowExposed(box));
  box->findChild<QPushButton *>("pushButton")->click();
  QVERIFY(!box->isVisible());
}

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
