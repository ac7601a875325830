// simulatorsession.h - test helper: loads the camera simulator into the test
// process with a fresh state directory and offers its control functions and
// call trace.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>
#include <string>

#include "vexo_api_loader.h"
#include "vexo_sim_control_loader.h"

// The bound of a test's wait on the camera, its threads or the event loop:
// long enough for ThreadSanitizer on a busy machine (QTRY_*'s default of 5 s
// is not); a passing test waits only as long as the thing takes.
constexpr int kSlowMachineWaitMs = 30000;

class SimulatorSession {
 public:
  // Points VEXO_SIM_STATE at a fresh directory, loads the library that
  // VEXO_API_LIBRARY names (or the one beside the test) and resets the
  // simulator to its default population. ok() tells whether all worked.
  SimulatorSession() {
    if (!m_stateDirectory.isValid()) {
      m_error = "cannot create a state directory";
      return;
    }
    qputenv("VEXO_SIM_STATE", m_stateDirectory.path().toLocal8Bit());
    m_path = vexo::defaultCameraLibraryPath();
    if (!vexo::loadCameraLibrary(m_path, &m_error)) return;
    m_control = std::make_unique<vexo_sim::VexoSimControl>(m_path);
    if (!m_control->valid()) {
      m_error = "the camera library is not the simulator: " + m_path;
      return;
    }
    m_ok = m_control->reset(nullptr) == 0;
    if (!m_ok) m_error = "vexo_sim_reset failed";
  }
  ~SimulatorSession() {
    if (m_control && m_control->valid()) m_control->reset(nullptr);
  }

  bool ok() const { return m_ok; }
  const char *error() const { return m_error.c_str(); }
  QString statePath() const { return m_stateDirectory.path(); }
  vexo_sim::VexoSimControl &control() { return *m_control; }

  // Back to the default population (or the cameras of an INI file), with an
  // empty trace and no injected failures.
  bool reset(const QString &configPath = QString()) {
    if (configPath.isEmpty()) return m_control->reset(nullptr) == 0;
    return m_control->reset(configPath.toLocal8Bit().constData()) == 0;
  }

  QStringList trace() const {
    QStringList lines;
    for (const std::string &line : m_control->trace()) lines << QString::fromStdString(line);
    return lines;
  }
  void clearTrace() { m_control->traceClear(); }

  // The operation names of the trace lines, in call order.
  static QStringList names(const QStringList &lines) {
    QStringList result;
    for (const QString &line : lines) result << line.left(line.indexOf('('));
    return result;
  }
  QStringList callNames() const { return names(trace()); }

  // The lines of calls of one operation.
  QStringList calls(const QString &name) const {
    QStringList result;
    for (const std::string &line : m_control->traceOf(name.toStdString()))
      result << QString::fromStdString(line);
    return result;
  }

 private:
  QTemporaryDir m_stateDirectory;
  std::string m_path;
  std::string m_error;
  std::unique_ptr<vexo_sim::VexoSimControl> m_control;
  bool m_ok = false;
};

// A clock for the frame gates that only moves when a test moves it.
struct ManualClock {
  static std::atomic<qint64> nowNs;
  static qint64 read() { return nowNs.load(); }
  static void advanceMs(qint64 ms) { nowNs.fetch_add(ms * 1000000); }
};

#define VEXO_DEFINE_MANUAL_CLOCK           \
  std::atomic<qint64> ManualClock::nowNs { \
    1000000000                             \
  }
