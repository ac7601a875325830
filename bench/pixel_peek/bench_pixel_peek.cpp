// bench_pixel_peek.cpp - what one mouse move over the image costs in the
// pixel peek dialog, beside what one drawing of the main image costs, on a
// simulated 1280 x 1024 camera, in the same run.
//
//   mouse move:  the pointer moved as a mouse moves it (the platform's
//                cursor, the window system queue, the window's delivery to
//                the dialog), the dialog's mouse-move handling (pixel decode,
//                seven field updates, the 12 x 12 block copy, the library's
//                magnifier drawing), then the event loop's one repaint of what
//                changed (the magnifier and the fields)
//   image draw:  the library's drawing of the main image into the display
//                control, then the event loop's repaint of that control
//
// Both let the event loop paint as the running program does: the changes of
// one handler are painted together in one pass.
//
// Goal: a mouse move costs at most a twentieth of an image draw (0.05), at
// any sensor size. Runs offscreen unless QT_QPA_PLATFORM says otherwise; uses
// its own simulator state.
//
// Usage: bench_pixel_peek [device id]: without one, the default colour
// camera (1280 x 1024); with one, that camera of the sensor-scale population
// (bench/sensor_scale/sensor_scale.ini: 1 to 4 are 1.3, 5, 12 and 20 MP). The
// dialog opens the first free camera, so the cameras before it are opened
// (and kept) by this program first.
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture_control.h"
#include "pixel_peek_ids.h"
#include "vexo_api_loader.h"
#include "vexo_pixel_peek_dlg.h"

using namespace pixel_peek;

namespace {

// Median time per call in microseconds over `rounds` rounds of `calls` calls.
template <typename Work>
double medianMicroseconds(int rounds, int calls, Work work) {
  std::vector<double> perCall;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i) work(i);
    perCall.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0 / calls);
  }
  std::sort(perCall.begin(), perCall.end());
  return perCall[perCall.size() / 2];
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

void measure(CVexoPixelPeekDlg &dialog, const char *modeName) {
  const QRect client = dialog.itemClientRect(IDC_DISPLAY);
  vexo_dlg::PictureControl *display = dialog.picture(IDC_DISPLAY);
  vexo_dlg::PictureControl *peek = dialog.picture(IDC_PEEK);
  PaintCounter peekPaints(peek);
  PaintCounter displayPaints(display);
  PaintCounter fieldPaints(dialog.item(IDC_PIXEL_ADDRESS));

  auto move = [&](int i) {
    // Points spread over the display, edges included.
    const QPoint point =
        client.topLeft() + QPoint((i * 37) % client.width(), (i * 53) % client.height());
    // The way a real mouse takes: the platform's cursor reports the move to
    // the window system queue, the window finds the widget under the pointer
    // (the display passes the mouse to the dialog) and delivers the event.
    QCursor::setPos(dialog.mapToGlobal(point));
    QCoreApplication::processEvents();
  };
  auto draw = [&](int) {
    cl_render_image(dialog.cameraHandle(), dialog.imageMemoryId(), display->window(),
                    VEXO_RENDER_STRETCH);
    QCoreApplication::processEvents();
  };

  // Warm up both paths, then measure them alternately.
  move(1);  // not the first measured point: a move to where the pointer is is none
  draw(0);
  peekPaints.count = displayPaints.count = fieldPaints.count = 0;
  const double moveUs = medianMicroseconds(9, 400, move);
  // Every move must really have painted the magnifier and the fields, and
  // not the main image.
  const double peekPerMove = peekPaints.count / (9.0 * 400);
  const double fieldPerMove = fieldPaints.count / (9.0 * 400);
  const int displayDuringMoves = displayPaints.count;
  displayPaints.count = 0;
  const double drawUs = medianMicroseconds(9, 20, draw);
  const double displayPerDraw = displayPaints.count / (9.0 * 20);
  std::printf(
      "%-6s paints per move: magnifier %.2f, pixel address field %.2f, main image %d in "
      "all; main image paints per draw %.2f\n",
      modeName, peekPerMove, fieldPerMove, displayDuringMoves, displayPerDraw);
  std::printf(
      "%-6s %dx%d  mouse move %9.1f us   image draw %9.1f us   ratio %.4f  (goal <= 0.05: %s)\n",
      modeName, dialog.imageWidth(), dialog.imageHeight(), moveUs, drawUs, moveUs / drawUs,
      moveUs / drawUs <= 0.05 ? "met" : "not met");
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir state;
  qputenv("VEXO_SIM_STATE", state.path().toLocal8Bit());
  const int deviceId = argc > 1 ? std::atoi(argv[1]) : 0;
  if (deviceId > 0) {
    qputenv("VEXO_SIM_CONFIG", VEXO_BENCH_SENSOR_SCALE_POPULATION);
  } else {
    qunsetenv("VEXO_SIM_CONFIG");  // the default colour camera, 1280 x 1024
  }
  vexo::loadCameraLibraryOrExit();
  QApplication app(argc, argv);
  std::vector<VEXO_HCAM> held;  // the cameras before the measured one
  for (int before = 1; before < deviceId; ++before) {
    VEXO_HCAM handle = before | VEXO_OPEN_BY_DEVICE_ID;
    if (cl_open_camera(&handle, nullptr) == VEXO_SUCCESS) held.push_back(handle);
  }

  CVexoPixelPeekDlg dialog;
  dialog.create();
  dialog.show();
  QCoreApplication::processEvents();
  if (dialog.cameraHandle() == 0 || !dialog.imageMemory()) {
    std::fprintf(stderr, "no camera could be opened\n");
    return 1;
  }
  std::printf("display area %dx%d pixels\n", dialog.itemClientRect(IDC_DISPLAY).width(),
              dialog.itemClientRect(IDC_DISPLAY).height());
  measure(dialog, "RGB24");
  dialog.sendCommand(IDC_Y8_MONOCHROME);
  measure(dialog, "Y8");
  dialog.DestroyWindow();
  for (VEXO_HCAM handle : held) cl_close_camera(handle);
  return 0;
}
