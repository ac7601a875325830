// tst_setpreviews.cpp - the set previews: a frame sampled into a small
// picture with its brightness figures, each set renewed at most once per
// display period, and in the editor each box showing its own set's image
// while the sequence runs, hidden and shown from the View menu.
#include <QDoubleSpinBox>
#include <QMenuBar>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "mainwindow.h"
#include "mainwindowharness.h"
#include "sequencerfeatures.h"
#include "sequencerproperty.h"
#include "setpreview.h"
#include "setpreviewcontroller.h"
#include "setpreviewtap.h"
#include "simulatorsession.h"

namespace {

// A frame in the library's layout, `pitch` bytes a row (padding bytes are
// 0x5A, so that reading them shows).
struct Frame {
  int width, height, bitsPerPixel, pitch;
  std::vector<uchar> bytes;
  Frame(int w, int h, int bits, int padding)
      : width(w),
        height(h),
        bitsPerPixel(bits),
        pitch(w * bits / 8 + padding),
        bytes(size_t(pitch) * size_t(h), 0x5A) {}
  uchar *pixel(int x, int y) {
    return &bytes[size_t(y) * size_t(pitch) + size_t(x * bitsPerPixel / 8)];
  }
  // Fills the left `split` columns with `left`, the rest with `right`
  // (each an RGB triple; grey frames take the first value).
  void fill(int split, QRgb left, QRgb right) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const QRgb c = x < split ? left : right;
        uchar *p = pixel(x, y);
        p[0] = uchar(qRed(c));
        if (bitsPerPixel == 24) p[1] = uchar(qGreen(c)), p[2] = uchar(qBlue(c));
      }
  }
  SetPreviewTap::Preview preview() const {
    return SetPreviewTap::makePreview(bytes.data(), width, height, bitsPerPixel, pitch);
  }
};

VexoImageInfo infoOfSet(int set) {
  VexoImageInfo info;
  std::memset(&info, 0, sizeof(info));
  info.sequencer_set = uint8_t(set);
  return info;
}

// The mean grey of a picture, to compare with the figure it came with.
double pictureMean(const QImage &picture) {
  double sum = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) sum += qGray(picture.pixel(x, y));
  return sum / (picture.width() * picture.height());
}

}  // namespace

class TestSetPreviews : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void framesBecomePreviews_data();
  void framesBecomePreviews();
  void framesThePreviewCannotRead_data();
  void framesThePreviewCannotRead();
  void eachSetRenewsOncePerPeriod();

  void boxesShowTheirOwnSetsImage();
  void viewMenuHidesThePreviewsAndRemembers();

 private:
  // A window on camera 1 with the previews' controller and `count` sets of
  // exposure in a closed ring.
  void openWindow(int count);
  QDoubleSpinBox *exposureBox(SequencerSet *set) const;

  std::unique_ptr<SimulatorSession> m_session;
  QTemporaryDir m_settings;
  std::unique_ptr<ModalAnswerer> m_answerer;
  std::unique_ptr<MainWindow> m_window;
  SetPreviewController *m_controller = nullptr;
};

void TestSetPreviews::initTestCase() {
  m_session = std::make_unique<SimulatorSession>();
  if (!m_session->ok()) QFAIL(m_session->error());
}

void TestSetPreviews::init() {
  QVERIFY(m_session->reset());
  useTemporarySettings(m_settings);
  QSettings().clear();
  m_answerer = std::make_unique<ModalAnswerer>();
}

void TestSetPreviews::cleanup() {
  m_window.reset();
  m_answerer.reset();
}

void TestSetPreviews::openWindow(int count) {
  m_window = std::make_unique<MainWindow>();
  m_controller = new SetPreviewController(m_window.get());
  m_window->show();
  window_probe::toggle(m_window.get(), SequencerFeatureId::Exposure)->setChecked(true);
  for (int i = 0; i < count; ++i)
    window_probe::action(m_window.get(), "action_addsequence")->trigger();
  window_probe::closeRing(m_window.get());
}

QDoubleSpinBox *TestSetPreviews::exposureBox(SequencerSet *set) const {
  return window_probe::exposureBox(set);
}

// ---------------------------------------------------------------------------

void TestSetPreviews::framesBecomePreviews_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<int>("bitsPerPixel");
  QTest::addColumn<int>("padding");
  QTest::addColumn<int>("split");  // columns of `left`
  QTest::addColumn<QRgb>("left");
  QTest::addColumn<QRgb>("right");
  QTest::addColumn<QSize>("pictureSize");
  QTest::addColumn<double>("mean");
  QTest::addColumn<double>("saturated");
  QTest::addColumn<double>("black");

  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), grey = qRgb(100, 100, 100);
  // 5:4 fits the box by its height, 3:2 by its width.
  QTest::newRow("grey Y8 1280x1024")
      << 1280 << 1024 << 8 << 0 << 1280 << grey << grey << QSize(150, 120) << 100.0 << 0.0 << 0.0;
  QTest::newRow("Y8 half white half black, padded rows")
      << 1000 << 800 << 8 << 3 << 500 << white << black << QSize(150, 120) << 127.5 << 0.5 << 0.5;
  QTest::newRow("RGB 20 MP aspect, red clipped")
      << 1368 << 912 << 24 << 1 << 1368 << qRgb(255, 0, 0) << qRgb(255, 0, 0) << QSize(160, 107)
      << 76.0 << 1.0 << 0.0;
  QTest::newRow("RGB quarter black") << 640 << 480 << 24 << 0 << 160 << black << qRgb(40, 80, 120)
                                     << QSize(160, 120) << 0.75 * 72 << 0.0 << 0.25;
  QTest::newRow("small frame is not enlarged")
      << 40 << 30 << 8 << 2 << 40 << grey << grey << QSize(40, 30) << 100.0 << 0.0 << 0.0;
  QTest::newRow("one pixel") << 1 << 1 << 24 << 0 << 1 << white << white << QSize(1, 1) << 255.0
                             << 1.0 << 0.0;
}

void TestSetPreviews::framesBecomePreviews() {
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(int, bitsPerPixel);
  QFETCH(int, padding);
  QFETCH(int, split);
  QFETCH(QRgb, left);
  QFETCH(QRgb, right);
  QFETCH(QSize, pictureSize);
  QFETCH(double, mean);
  QFETCH(double, saturated);
  QFETCH(double, black);

  Frame frame(width, height, bitsPerPixel, padding);
  frame.fill(split, left, right);
  const SetPreviewTap::Preview preview = frame.preview();
  QCOMPARE(preview.picture.size(), pictureSize);
  QVERIFY2(qAbs(preview.meanBrightness - mean) < 1.0,
           qPrintable(QString::number(preview.meanBrightness)));
  QVERIFY2(qAbs(preview.saturatedShare - saturated) < 0.01,
           qPrintable(QString::number(preview.saturatedShare)));
  QVERIFY2(qAbs(preview.blackShare - black) < 0.01,
           qPrintable(QString::number(preview.blackShare)));
  // The picture shows the frame's sides in their own colours (the padding
  // bytes never show), and its mean agrees with the figure.
  const QImage &picture = preview.picture;
  const QRgb shownLeft = bitsPerPixel == 8 ? qRgb(qRed(left), qRed(left), qRed(left)) : left;
  const QRgb shownRight = bitsPerPixel == 8 ? qRgb(qRed(right), qRed(right), qRed(right)) : right;
  QCOMPARE(picture.pixel(0, picture.height() / 2), shownLeft | 0xff000000u);
  QCOMPARE(picture.pixel(picture.width() - 1, picture.height() / 2), shownRight | 0xff000000u);
  if (bitsPerPixel == 8) QVERIFY(qAbs(pictureMean(picture) - mean) < 2.0);
}

void TestSetPreviews::framesThePreviewCannotRead_data() {
  QTest::addColumn<int>("bitsPerPixel");
  QTest::addColumn<int>("pitchCut");  // bytes the pitch is short of a row
  QTest::addColumn<int>("width");
  QTest::newRow("16 bits a pixel") << 16 << 0 << 64;
  QTest::newRow("pitch shorter than a row") << 24 << 1 << 64;
  QTest::newRow("no width") << 8 << 0 << 0;
}

void TestSetPreviews::framesThePreviewCannotRead() {
  QFETCH(int, bitsPerPixel);
  QFETCH(int, pitchCut);
  QFETCH(int, width);
  std::vector<uchar> bytes(64 * 4 * 48, 0);
  const int pitch = width * bitsPerPixel / 8 - pitchCut;
  QVERIFY(
      SetPreviewTap::makePreview(bytes.data(), width, 48, bitsPerPixel, pitch).picture.isNull());
  QVERIFY(SetPreviewTap::makePreview(nullptr, 64, 48, 8, 64).picture.isNull());
}

// The tap renews a set's preview at most once per display period, whatever
// the other sets do, and wakes the GUI once per batch.
void TestSetPreviews::eachSetRenewsOncePerPeriod() {
  int wakeUps = 0;
  SetPreviewTap tap([&] { ++wakeUps; });
  auto now = std::chrono::steady_clock::time_point();
  tap.setClock([&] { return now; });
  Frame dark(64, 48, 8, 0), bright(64, 48, 8, 0);
  dark.fill(64, qRgb(10, 10, 10), 0);
  bright.fill(64, qRgb(200, 200, 200), 0);
  auto arrive = [&](int set, const Frame &frame) {
    tap.frameArrived(infoOfSet(set), reinterpret_cast<const char *>(frame.bytes.data()),
                     frame.width, frame.height, frame.bitsPerPixel, frame.pitch);
  };
  using std::chrono::milliseconds;

  arrive(0, dark);
  arrive(1, bright);
  now += milliseconds(SetPreviewTap::kPeriodMs - 1);
  arrive(0, bright);  // too soon for set 0: its dark preview stays
  QCOMPARE(wakeUps, 1);
  QMap<int, SetPreviewTap::Preview> fresh = tap.takeFresh();
  QCOMPARE(fresh.keys(), (QList<int>{0, 1}));
  QVERIFY(qAbs(fresh[0].meanBrightness - 10) < 1);
  QVERIFY(qAbs(fresh[1].meanBrightness - 200) < 1);
  QVERIFY(tap.takeFresh().isEmpty());

  now += milliseconds(1);
  arrive(0, bright);  // a period later it is renewed
  arrive(255, dark);  // the highest set number the camera reports
  QCOMPARE(wakeUps, 2);
  fresh = tap.takeFresh();
  QCOMPARE(fresh.keys(), (QList<int>{0, 255}));
  QVERIFY(qAbs(fresh[0].meanBrightness - 200) < 1);

  // A new run starts afresh: no period left over from the last one.
  arrive(1, dark);
  tap.reset();
  QVERIFY(tap.takeFresh().isEmpty());
  arrive(1, dark);
  QCOMPARE(tap.takeFresh().keys(), (QList<int>{1}));
}

// ---------------------------------------------------------------------------

// A dark and a bright set: while the sequence runs each box shows its own
// set's image, dark and bright, with figures to match; Stop keeps them and
// the next Start begins without them.
void TestSetPreviews::boxesShowTheirOwnSetsImage() {
  openWindow(2);
  const QList<SequencerSet *> sets = m_window->sets();
  QCOMPARE(sets.size(), 2);
  exposureBox(sets[0])->setValue(1.0);
  exposureBox(sets[1])->setValue(40.0);
  for (SequencerSet *set : sets) {
    QVERIFY(set->preview()->isVisible());
    QVERIFY(!set->preview()->hasPreview());
    QCOMPARE(set->preview()->figuresLine(), QStringLiteral("No image yet"));
  }
  QAction *run = window_probe::action(m_window.get(), "action_run");
  run->setChecked(true);
  QVERIFY(m_controller->isTapping());
  QTRY_VERIFY_WITH_TIMEOUT(sets[0]->preview()->hasPreview() && sets[1]->preview()->hasPreview(),
                           30000);
  const SetPreviewTap::Preview dark = sets[0]->preview()->preview();
  const SetPreviewTap::Preview bright = sets[1]->preview()->preview();
  QVERIFY2(bright.meanBrightness > 2 * dark.meanBrightness + 10,
           qPrintable(QStringLiteral("dark %1, bright %2")
                          .arg(dark.meanBrightness)
                          .arg(bright.meanBrightness)));
  QVERIFY(pictureMean(bright.picture) > pictureMean(dark.picture) + 10);
  QVERIFY(dark.picture.width() <= SetPreviewTap::kPictureWidth);
  QVERIFY(dark.picture.height() <= SetPreviewTap::kPictureHeight);
  QVERIFY(sets[1]->preview()->figuresLine().startsWith(QLatin1String("Mean brightness ")));
  QVERIFY(sets[1]->preview()->sharesLine().startsWith(QLatin1String("Saturated ")));

  run->setChecked(false);
  QVERIFY(!m_controller->isTapping());
  QVERIFY(sets[0]->preview()->hasPreview());
  run->setChecked(true);
  QVERIFY(!sets[0]->preview()->hasPreview());
  QTRY_VERIFY_WITH_TIMEOUT(sets[0]->preview()->hasPreview(), 30000);
  run->setChecked(false);
}

// View > Set Previews hides the previews (the boxes shrink and the capture
// side stops making them), and the next start of the program remembers it.
void TestSetPreviews::viewMenuHidesThePreviewsAndRemembers() {
  openWindow(2);
  QAction *visible = m_controller->visibleAction();
  auto *view = m_window->findChild<QMenu *>(QStringLiteral("menuView"));
  QVERIFY(view && m_window->menuBar()->actions().contains(view->menuAction()));
  QVERIFY(view && view->actions().contains(visible));
  QVERIFY(visible->isChecked());
  SequencerSet *first = m_window->sets().first();
  // The boxes' layouts settle (their rows were added after the boxes were
  // sized), so that the height below is the box with its preview.
  QTRY_VERIFY_WITH_TIMEOUT(first->height() >= first->sizeHint().height(), kSlowMachineWaitMs);
  const int shownHeight = first->height();
  QVERIFY(first->preview()->geometry().bottom() < shownHeight);

  QAction *run = window_probe::action(m_window.get(), "action_run");
  run->setChecked(true);
  QVERIFY(m_controller->isTapping());
  visible->setChecked(false);
  QVERIFY(!m_controller->isTapping());
  for (SequencerSet *set : m_window->sets()) QVERIFY(!set->preview()->isVisible());
  QTRY_VERIFY_WITH_TIMEOUT(first->height() < shownHeight - SetPreviewTap::kPictureHeight,
                           kSlowMachineWaitMs);
  window_probe::action(m_window.get(), "action_run")->setChecked(false);
  QCOMPARE(QSettings().value(SetPreviewController::kVisibleKey).toBool(), false);

  m_window.reset();
  openWindow(1);
  QVERIFY(!m_controller->visibleAction()->isChecked());
  QVERIFY(!m_window->sets().first()->preview()->isVisible());
  run = window_probe::action(m_window.get(), "action_run");
  run->setChecked(true);
  QVERIFY(!m_controller->isTapping());
  m_controller->visibleAction()->setChecked(true);
  QVERIFY(m_controller->isTapping());
  QVERIFY(m_window->sets().first()->preview()->isVisible());
  QTRY_VERIFY_WITH_TIMEOUT(m_window->sets().first()->preview()->hasPreview(), 30000);
  run->setChecked(false);
}

QTEST_MAIN(TestSetPreviews)
#include "tst_setpreviews.moc"
