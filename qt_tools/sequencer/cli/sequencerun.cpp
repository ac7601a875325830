// sequencerun.cpp - the run's camera side: the sequence written (again),
// the triggers, the removal and return of the camera, the way back to the
// editing state.
#include "sequencerun.h"

#include <QThread>
#include <exception>

#include "runframecounter.h"
#include "sequencer.h"
#include "vexoautotriggerthread.h"
#include "vexocamera.h"
#include "vexocameraexception.h"

namespace {

constexpr double kEditingFramerate = 30.0;  // the editor's rate outside a run

QString whatOf(const std::exception &failure) {
  return QString::fromUtf8(failure.what());
}

}  // namespace

SequenceRun::SequenceRun(QSharedPointer<VexoCamera> camera, QSharedPointer<Sequencer> sequencer,
                         const RunOptions &options, RunFrameCounter *counter, Reporter report)
    : m_camera(std::move(camera)),
      m_sequencer(std::move(sequencer)),
      m_options(options),
      m_counter(counter),
      m_report(std::move(report)) {
  QObject::connect(m_camera.data(), &VexoCamera::cameraRemoved, &m_context,
                   [this] { cameraRemoved(); });
  QObject::connect(m_camera.data(), &VexoCamera::cameraReconnected, &m_context,
                   [this] { cameraReturned(); });
}

SequenceRun::~SequenceRun() {
  restore();
}

void SequenceRun::start() {
  try {
    writeSequence(false);
  } catch (const VexoCameraException &failure) {
    if (failure.errorCode() != VEXO_CAMERA_NOT_PRESENT) throw;
    // Removed while the sequence was being written: waited for like a
    // removal during the run; its return writes the sequence.
    m_camera->addFrameTap(m_counter);
    m_started = true;
    leave();
    return;
  }
  m_camera->addFrameTap(m_counter);
  startTriggers();
  m_started = true;
}

void SequenceRun::leave() {
  stopTriggers();
  m_state = State::CameraAway;
  ++m_removalCount;
  m_away.start();
  m_report(QStringLiteral("camera %1 removed after %2 frames; waiting up to %3 s for it to come "
                          "back (--reconnect-wait)")
               .arg(m_options.deviceId)
               .arg(m_counter->frames())
               .arg(QString::number(m_options.reconnectWaitSeconds, 'g', 15)));
}

void SequenceRun::writeSequence(bool again) {
  if (again) {
    // The editing state the run started from. The library has written back
    // the handle's settings; live capture is made sure of here.
    m_camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
    m_camera->enableLiveVideo(true);
    // A camera that kept its memory through the absence still runs the old
    // sequence, somewhere along its path: switched off and emptied, it
    // starts again from the start set like a power-cycled one.
    if (m_sequencer->isSequencerModeEnabled()) m_sequencer->enableSequencerMode(false);
    m_sequencer->reset();
  }
  m_sequencer->loadConfiguration(m_options.file);
  // Reading the sequence back proves the ring is closed before it runs.
  m_sequencer->readSets();
  m_camera->setFramerate(1000.0 / m_options.periodMs);
  m_sequencer->enableSequencerMode(true);
}

void SequenceRun::startTriggers() {
  m_trigger = QSharedPointer<VexoAutoTriggerThread>::create(m_camera, quint64(m_options.periodMs));
  m_trigger->start(QThread::InheritPriority);
}

void SequenceRun::stopTriggers() {
  if (!m_trigger) return;
  m_trigger->stop();
  m_trigger->join();
  m_trigger.reset();
}

void SequenceRun::cameraRemoved() {
  ++m_removalEvents;
  follow();
}

void SequenceRun::cameraReturned() {
  ++m_returnEvents;
  follow();
}

void SequenceRun::follow() {
  if (!m_started || m_restored || m_state == State::Lost) return;
  const bool away = m_removalEvents > m_returnEvents;
  if (away) {
    if (m_state == State::Running) leave();
    return;
  }
  if (m_returnEvents <= m_returnsAnswered) return;  // nothing new came back
  m_returnsAnswered = m_returnEvents;
  if (m_state == State::Running) {
    // The return overtook the removal's event: the camera went and came
    // back between two looks.
    stopTriggers();
    ++m_removalCount;
  } else {
    m_awayBeforeMs += m_away.elapsed();
    m_away.invalidate();
  }
  int startSet = 0;
  try {
    writeSequence(true);
    startSet = m_sequencer->startSet();
  } catch (const VexoCameraException &failure) {
    if (failure.errorCode() == VEXO_CAMERA_NOT_PRESENT) {
      // Gone again before the sequence was in: the wait goes on.
      m_state = State::CameraAway;
      m_away.start();
      m_report(QStringLiteral("camera %1 went away again while the sequence was written")
                   .arg(m_options.deviceId));
      return;
    }
    lose(QStringLiteral("camera %1 came back but refused the sequence: %2")
             .arg(m_options.deviceId)
             .arg(whatOf(failure)));
    return;
  } catch (const std::exception &failure) {
    lose(QStringLiteral("camera %1 came back but refused the sequence: %2")
             .arg(m_options.deviceId)
             .arg(whatOf(failure)));
    return;
  }
  m_state = State::Running;
  startTriggers();
  m_report(QStringLiteral("camera %1 is back: sequence written again, going on from start set %2 "
                          "after %3 frames")
               .arg(m_options.deviceId)
               .arg(startSet)
               .arg(m_counter->frames()));
}

void SequenceRun::checkWait() {
  if (m_state != State::CameraAway) return;
  if (m_away.elapsed() < qint64(m_options.reconnectWaitSeconds * 1000.0)) return;
  lose(QStringLiteral("camera %1 did not come back within %2 s")
           .arg(m_options.deviceId)
           .arg(QString::number(m_options.reconnectWaitSeconds, 'g', 15)));
}

void SequenceRun::lose(const QString &reason) {
  stopTriggers();
  if (m_away.isValid()) {
    m_awayBeforeMs += m_away.elapsed();
    m_away.invalidate();
  }
  m_state = State::Lost;
  m_failure = reason;
  m_report(reason);
}

double SequenceRun::secondsAway() const {
  return double(m_awayBeforeMs + (m_away.isValid() ? m_away.elapsed() : 0)) / 1000.0;
}

bool SequenceRun::restore() {
  if (m_restored) return m_restoredCleanly;
  m_restored = true;
  QObject::disconnect(m_camera.data(), nullptr, &m_context, nullptr);
  stopTriggers();
  m_camera->removeFrameTap(m_counter);
  // Back to the editing state, whatever happened; a failure is reported but
  // does not keep the rest from being undone.
  try {
    if (m_sequencer->isSequencerModeEnabled()) m_sequencer->enableSequencerMode(false);
  } catch (const VexoCameraException &failure) {
    if (failure.errorCode() == VEXO_CAMERA_NOT_PRESENT) {
      m_report(QStringLiteral("camera %1 is not there: it could not be put back into its editing "
                              "state")
                   .arg(m_options.deviceId));
      return false;
    }
    m_report(QStringLiteral("switching the sequencer off: %1").arg(whatOf(failure)));
    return false;
  } catch (const std::exception &failure) {
    m_report(QStringLiteral("switching the sequencer off: %1").arg(whatOf(failure)));
    return false;
  }
  try {
    m_sequencer->enableConfigurationMode(false);
    m_camera->setTriggerMode(VexoCamera::kSoftwareTriggerMode, true);
    m_camera->setFramerate(kEditingFramerate);
  } catch (const std::exception &failure) {
    m_report(QStringLiteral("restoring the editing state: %1").arg(whatOf(failure)));
    return false;
  }
  m_restoredCleanly = true;
  return true;
}
