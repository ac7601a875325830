// bench_recording.cpp - what recording costs against the simulator.
//
// 1. Recording: camera 1 (1280x1024 RGB24) runs free at the simulator's top
//    frame rate for 10 s while FrameRecorder writes every frame, once as
//    uncompressed TIFF (goal: 0 dropped) and once as PNG (figures only).
// 2. vexo-sequence run: a three-set ring at the shortest trigger period the
//    simulator keeps up with, recorded as TIFF; its time per frame (from
//    frames.csv's host times) against the simulator's own frame time, the
//    period of its top frame rate as set in part 1 (goal: at most 1.2).
// Usage: bench_recording [PATH-OF-vexo-sequence]; runs about half a minute.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdio>

#include "framerecorder.h"
#include "programdriver.h"
#include "vexocamera.h"

namespace {

constexpr int kRecordSeconds = 10;
constexpr int kRunFrames = 150;

void verdict(const char *label, bool met) {
  std::printf("  %-58s %s\n", label, met ? "met" : "NOT MET");
}

// Free run at the top rate with `tap` attached for `ms` milliseconds.
double freeRun(VexoCamera &camera, FrameTap *tap, int ms) {
  camera.setTriggerMode(VEXO_TRIGGER_OFF, false);
  camera.setFramerate(camera.framerateRange().maximum);
  camera.setExposure(1.0);
  camera.addFrameTap(tap);
  camera.enableLiveVideo(true);
  QThread::msleep(ulong(ms));
  camera.enableLiveVideo(false);
  camera.removeFrameTap(tap);
  return camera.framerate();
}

QByteArray ring() {
  QByteArray xml =
      "<?xml version=\"1.0\"?>\n<vexo_sequence format=\"1\" model=\"VX-U13C\">\n"
      "  <start_set>0</start_set>\n  <features exposure=\"1\" gain=\"1\" "
      "aoi_offset_x=\"0\" aoi_offset_y=\"0\" flash=\"0\" />\n";
  for (int set = 0; set < 3; ++set)
    xml += "  <set number=\"" + QByteArray::number(set) + "\">\n    <exposure ms=\"" +
           QByteArray::number(set + 1) +
           "\" />\n    <gain master=\"0\" red=\"0\" green=\"0\" blue=\"0\" />\n    <aoi_offset "
           "x=\"0\" y=\"0\" />\n    <flash mode=\"0\" duration=\"0\" delay=\"0\" />\n    <path "
           "next=\"" +
           QByteArray::number((set + 1) % 3) + "\" trigger_source=\"1\" />\n  </set>\n";
  return xml + "</vexo_sequence>\n";
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication application(argc, argv);
  QTemporaryDir state, output;
  qputenv("VEXO_SIM_STATE", state.path().toLocal8Bit());
  if (!loadDefaultCameraLibrary()) return 2;
  const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                   : QCoreApplication::applicationDirPath() + "/vexo-sequence";

  std::printf("Recording 1280x1024 RGB24 at the simulator's top frame rate for %d s\n",
              kRecordSeconds);
  bool tiffMet = false;
  double simulatorMs = 0.0;
  {
    VexoCamera camera(1);
    for (FrameRecorder::Format format : {FrameRecorder::Format::Tiff, FrameRecorder::Format::Png}) {
      const QString folder = output.filePath(FrameRecorder::formatName(format));
      FrameRecorder recorder(folder, format);
      QString error;
      if (!recorder.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
      }
      const double fps = freeRun(camera, &recorder, kRecordSeconds * 1000);
      simulatorMs = 1000.0 / fps;
      QElapsedTimer drain;
      drain.start();
      recorder.stop();
      std::printf("  %-5s at %.1f fps: %llu frames written, %llu dropped (drained in %lld ms)\n",
                  qPrintable(FrameRecorder::formatName(format).toUpper()), fps,
                  static_cast<unsigned long long>(recorder.framesWritten()),
                  static_cast<unsigned long long>(recorder.framesDropped()),
                  static_cast<long long>(drain.elapsed()));
      if (format == FrameRecorder::Format::Tiff) tiffMet = recorder.framesDropped() == 0;
      QDir(folder).removeRecursively();
    }
  }
  verdict("TIFF: 0 dropped (goal 0)", tiffMet);

  // The CLI at the shortest whole-millisecond period not faster than the
  // simulator's own frame time.
  const int period = int(std::ceil(simulatorMs));
  const QString file = output.filePath("ring.xml");
  QFile ringFile(file);
  if (!ringFile.open(QIODevice::WriteOnly) || ringFile.write(ring()) < 0) return 2;
  ringFile.close();
  const QString folder = output.filePath("run");
  QProcess run;
  run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  run.start(program, {"run", file, "--camera", "1", "--frames", QString::number(kRunFrames),
                      "--period", QString::number(period), "--out", folder, "--format", "tiff"});
  if (!run.waitForFinished(300000) || run.exitCode() != 0) {
    std::fprintf(stderr, "vexo-sequence run failed: %s\n", run.readAllStandardOutput().constData());
    return 2;
  }
  QFile csv(folder + "/frames.csv");
  if (!csv.open(QIODevice::ReadOnly)) return 2;
  const QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
  if (rows.size() < 3) return 2;
  const QDateTime first = QDateTime::fromString(QString(rows[1].split(',')[8]), Qt::ISODateWithMs);
  const QDateTime last =
      QDateTime::fromString(QString(rows.last().split(',')[8]), Qt::ISODateWithMs);
  const double runMs = double(first.msecsTo(last)) / double(rows.size() - 2);
  const double ratio = runMs / simulatorMs;
  std::printf("vexo-sequence run, %d frames, trigger period %d ms, recorded as TIFF\n",
              int(rows.size() - 1), period);
  std::printf(
      "  simulator's own frame time: %.2f ms; vexo-sequence run: %.2f ms per frame; "
      "ratio %.2f\n",
      simulatorMs, runMs, ratio);
  verdict("run time per frame / simulator frame time <= 1.2", ratio <= 1.2);
  return 0;
}
