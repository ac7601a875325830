// bench_python_frames.cpp - frames per second through the Python module's
// cam.frames() in a Python loop that touches each frame's array, against the
// editor's C++ capture thread (VexoCamera with a tap that sees every frame)
// on the same camera, at 1.3 MP and 20 MP (devices 1 and 4 of
// bench/sensor_scale/sensor_scale.ini), free run at the camera's top rate.
// Goal: Python / C++ >= 0.95. Also prints the Python loop's processor time
// per frame (the module's and the interpreter's work; waiting excluded).
//
// The two sides take turns, three rounds each; medians are compared. The
// Python side runs as a child: Debian's python3 on bench_python_frames.py
// with the module built beside this program.
//
// Usage: bench_python_frames [seconds per round [device id ...]]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "frametap.h"
#include "vexo_api_loader.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {

constexpr int kRounds = 3;

class CountingTap : public FrameTap {
 public:
  void frameArrived(const VexoImageInfo &, const char *memory, int width, int height, int,
                    int pitch) override {
    // Touches the frame as the Python loop does: one pixel of its middle.
    touched_ += uint8_t(memory[size_t(height / 2) * size_t(pitch) + size_t(width / 2) * 3 + 1]);
    frames_.fetch_add(1);
  }
  long frames() const { return frames_.load(); }

 private:
  std::atomic<long> frames_{0};
  unsigned touched_ = 0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The C++ capture thread's frames per second over `seconds` after a second
// of warm-up.
double cppFps(int deviceId, double seconds) {
  VexoCamera camera(deviceId);
  camera.setFramerate(camera.framerateRange().maximum);
  CountingTap tap;
  camera.addFrameTap(&tap);
  camera.enableLiveVideo(true);
  QThread::msleep(1000);
  const long before = tap.frames();
  QElapsedTimer clock;
  clock.start();
  QThread::msleep(static_cast<unsigned long>(seconds * 1000));
  const long frames = tap.frames() - before;
  const double elapsed = clock.elapsed() / 1000.0;
  camera.enableLiveVideo(false);
  camera.removeFrameTap(&tap);
  return frames / elapsed;
}

struct PythonRound {
  double fps = 0.0, cpuUsPerFrame = 0.0;
};

bool pythonFps(int deviceId, double seconds, PythonRound *round) {
  QProcess python;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PYTHONPATH"), QCoreApplication::applicationDirPath());
  python.setProcessEnvironment(environment);
  python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  python.start(QStringLiteral(VEXO_BENCH_PYTHON),
               {QStringLiteral(VEXO_BENCH_PYTHON_SCRIPT), QString::number(deviceId),
                QString::number(seconds)});
  if (!python.waitForFinished(int(seconds * 1000) + 120000) || python.exitCode() != 0) {
    std::fprintf(stderr, "the Python side failed on camera %d\n", deviceId);
    return false;
  }
  const QString output = QString::fromUtf8(python.readAllStandardOutput());
  static const QRegularExpression line(
      QStringLiteral("python fps ([0-9.]+) cpu_us_per_frame ([0-9.]+)"));
  const QRegularExpressionMatch match = line.match(output);
  if (!match.hasMatch()) return false;
  round->fps = match.captured(1).toDouble();
  round->cpuUsPerFrame = match.captured(2).toDouble();
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication application(argc, argv);
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
  std::vector<int> deviceIds;
  for (int i = 2; i < argc; ++i) deviceIds.push_back(std::atoi(argv[i]));
  if (deviceIds.empty()) deviceIds = {1, 4};

  QTemporaryDir state;
  qputenv("VEXO_SIM_STATE", state.path().toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("VEXO_SIM_CONFIG"))
    qputenv("VEXO_SIM_CONFIG", VEXO_BENCH_SENSOR_SCALE_POPULATION);
  if (qEnvironmentVariableIsEmpty("VEXO_API_LIBRARY"))
    qputenv("VEXO_API_LIBRARY", QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("libvexo_api_64.so"))
                                    .toLocal8Bit());
  std::string error;
  if (!vexo::loadCameraLibrary(vexo::defaultCameraLibraryPath(), &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  bool allMet = true;
  for (int deviceId : deviceIds) {
    std::vector<double> cpp, python, cpu;
    int width = 0, height = 0;
    try {
      for (int round = 0; round < kRounds; ++round) {
        cpp.push_back(cppFps(deviceId, seconds));
        PythonRound result;
        if (!pythonFps(deviceId, seconds, &result)) return 1;
        python.push_back(result.fps);
        cpu.push_back(result.cpuUsPerFrame);
      }
      VexoCamera camera(deviceId);
      width = camera.aoi().width();
      height = camera.aoi().height();
    } catch (const VexoCameraException &failure) {
      std::fprintf(stderr, "camera %d: %s\n", deviceId, failure.what());
      return 1;
    }
    const double ratio = median(python) / median(cpp);
    const bool met = ratio >= 0.95;
    allMet = allMet && met;
    std::printf(
        "camera %d %dx%d (%.1f MP): C++ capture thread %.2f fps, Python cam.frames() %.2f fps, "
        "ratio %.3f (goal >= 0.95: %s); Python processor time per frame %.1f us\n",
        deviceId, width, height, width * height / 1e6, median(cpp), median(python), ratio,
        met ? "met" : "not met", median(cpu));
    std::fflush(stdout);
  }
  std::printf("Python frames vs C++ capture thread: %s\n", allMet ? "goal met" : "goal NOT met");
  return 0;
}
