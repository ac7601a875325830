// bench_sensor_scale.cpp - how the live path's figures grow with the sensor:
// each figure at 1.3, 5, 12 and 20 MP (the cameras of sensor_scale.ini beside
// this file), with its goal, "met" or "not met" at every size, and its growth
// per megapixel (the change from the smallest to the largest sensor divided
// by the megapixels between them; 0 means the cost does not grow with the
// sensor). The figures come from the other benchmarks, run as programs from
// this program's directory, each a ratio measured in its own run:
//
//   GUI thread per displayed frame / 30 ms gate   bench_sequencer_run (goal <= 0.1)
//   simulator frame, new gain / memcpy            bench_simulator_frames (goal <= 2)
//   simulator frame, 32 sets + gains / memcpy     bench_simulator_frames (goal <= 2)
//   capture thread per frame / memcpy             bench_camera_access (goal <= 1.5)
//   pixel peek mouse move / image draw, RGB24/Y8  bench_pixel_peek (goal <= 0.05)
//
// Usage: bench_sensor_scale [seconds of live run per size]   (default 6; the
// whole run takes a few minutes; offscreen unless QT_QPA_PLATFORM says other)
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace {

struct Sensor {
  int deviceId;  // in sensor_scale.ini; the camera dialog's row is deviceId - 1
  int width, height;
  double megapixels() const { return double(width) * height / 1e6; }
};

const Sensor kSensors[] = {{1, 1280, 1024}, {2, 2592, 1944}, {3, 4000, 3000}, {4, 5472, 3648}};

struct Figure {
  const char *name;
  double goal;
  std::vector<double> values;  // per sensor; negative: not measured
};

// Runs a benchmark of this directory and returns what it printed.
QString run(const QString &program, const QStringList &arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VEXO_SIM_CONFIG"),
                     QStringLiteral(VEXO_BENCH_SENSOR_SCALE_POPULATION));
  if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(QDir(QCoreApplication::applicationDirPath()).filePath(program), arguments);
  if (!process.waitForFinished(20 * 60 * 1000)) {
    std::fprintf(stderr, "%s did not finish\n", qPrintable(program));
    process.kill();
    process.waitForFinished();
  }
  const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
  if (process.exitCode() != 0)
    std::fprintf(stderr, "%s %s: exit code %d\n%s", qPrintable(program),
                 qPrintable(arguments.join(' ')), process.exitCode(),
                 qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
  return output;
}

// The number after "ratio" on the first line that contains `marker`.
double ratioOn(const QString &output, const QString &marker) {
  static const QRegularExpression ratio(QStringLiteral("ratio\\s+([0-9.]+)"));
  for (const QString &line : output.split('\n')) {
    if (!line.contains(marker)) continue;
    const QRegularExpressionMatch match = ratio.match(line);
    if (match.hasMatch()) return match.captured(1).toDouble();
  }
  return -1.0;
}

// The ratio column (the seventh) of a bench_simulator_frames line.
double simulatorRatio(const QString &output, const QString &marker) {
  for (const QString &line : output.split('\n')) {
    if (!line.contains(marker)) continue;
    const QStringList fields =
        line.mid(line.indexOf(QRegularExpression(QStringLiteral("\\s{2,}[0-9]"))))
            .split(' ', Qt::SkipEmptyParts);
    if (fields.size() >= 5) return fields[4].toDouble();
  }
  return -1.0;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication application(argc, argv);
  const QString seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("6");
  const size_t n = std::size(kSensors);
  Figure gui{"GUI thread per displayed frame / 30 ms", 0.1, {}};
  Figure newGain{"simulator frame, new gain / memcpy", 2.0, {}};
  Figure sets{"simulator frame, 32 sets + gains / memcpy", 2.0, {}};
  Figure capture{"capture thread per frame / memcpy", 1.5, {}};
  Figure peekRgb{"pixel peek move / image draw, RGB24", 0.05, {}};
  Figure peekY8{"pixel peek move / image draw, Y8", 0.05, {}};

  QStringList ids;
  for (const Sensor &s : kSensors) ids << QString::number(s.deviceId);
  const QString captureOutput = run(QStringLiteral("bench_camera_access"), QStringList{"40"} + ids);
  for (const Sensor &s : kSensors) {
    std::fprintf(stderr, "measuring %dx%d...\n", s.width, s.height);
    const QString size = QStringLiteral("%1x%2").arg(s.width).arg(s.height);
    const QString simulator = run(QStringLiteral("bench_simulator_frames"),
                                  {QString::number(s.width), QString::number(s.height)});
    newGain.values.push_back(simulatorRatio(simulator, QStringLiteral("new gain")));
    sets.values.push_back(simulatorRatio(simulator, QStringLiteral("32 sets")));
    capture.values.push_back(ratioOn(captureOutput, QStringLiteral("capture %1").arg(size)));
    const QString editor = run(QStringLiteral("bench_sequencer_run"),
                               {QStringLiteral("1"), seconds, QString::number(s.deviceId - 1)});
    gui.values.push_back(ratioOn(editor, QStringLiteral("display gate")));
    const QString peek = run(QStringLiteral("bench_pixel_peek"), {QString::number(s.deviceId)});
    peekRgb.values.push_back(ratioOn(peek, QStringLiteral("RGB24  %1").arg(size)));
    peekY8.values.push_back(ratioOn(peek, QStringLiteral("Y8     %1").arg(size)));
  }

  std::printf("%-44s", "figure (ratio in one run)");
  for (const Sensor &s : kSensors) std::printf(" %9.1f MP", s.megapixels());
  std::printf("  %12s  %6s\n", "growth / MP", "goal");
  bool allMet = true;
  for (const Figure *f : {&gui, &newGain, &sets, &capture, &peekRgb, &peekY8}) {
    std::printf("%-44s", f->name);
    bool met = true;
    for (size_t i = 0; i < n; ++i) {
      const double v = f->values[i];
      if (v < 0) {
        std::printf(" %12s", "n/a");
        met = false;
      } else {
        std::printf(" %7.3f %-4s", v, v <= f->goal ? "met" : "NOT");
        met = met && v <= f->goal;
      }
    }
    const double first = f->values.front(), last = f->values.back();
    const double growth =
        (first >= 0 && last >= 0)
            ? (last - first) / (kSensors[n - 1].megapixels() - kSensors[0].megapixels())
            : 0.0;
    std::printf("  %+12.5f  <= %-4g %s\n", growth, f->goal, met ? "met" : "not met");
    allMet = allMet && met;
  }
  std::printf("every figure at every size within its goal: %s\n", allMet ? "met" : "not met");
  std::printf(
      "(each value: met = within the goal, NOT = above it; growth per MP from %.1f to "
      "%.1f MP)\n",
      kSensors[0].megapixels(), kSensors[n - 1].megapixels());
  return 0;
}
