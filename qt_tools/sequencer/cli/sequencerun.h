// sequencerun.h - one sequence running on one camera for `vexo-sequence
// run`: writes the sequence into the camera and switches sequencer mode on,
// fires the software triggers, follows the camera's removal and return, and
// puts the camera back into its editing state at the end.
//
// The run's state, in one place:
//   Running     the camera takes frames; the triggers fire.
//   CameraAway  the camera was removed: no triggers; the run waits at most
//               RunOptions::reconnectWaitSeconds for it.
//   Lost        it did not come back in time, or refused the sequence after
//               its return: the run has failed (failure() says why).
// Running -> CameraAway on the removal; CameraAway -> Running when the camera
// is back and has taken the sequence again; CameraAway -> Lost when the wait
// runs out or the sequence cannot be written. A camera that comes back has
// been power-cycled (see vexo_api.h): the library writes back the handle's
// settings, the sequence itself is this program's to write again, as at the
// start, and the run goes on from the start set.
//
// Threads: the main thread. The camera's removal and return reach it as
// queued signals, so the caller runs an event loop.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <functional>

#include "commands.h"

class RunFrameCounter;
class Sequencer;
class VexoAutoTriggerThread;
class VexoCamera;

class SequenceRun {
 public:
  enum class State { Running, CameraAway, Lost };
  // Receives one line of news for the user (the removal, the return).
  using Reporter = std::function<void(const QString &)>;

  SequenceRun(QSharedPointer<VexoCamera> camera, QSharedPointer<Sequencer> sequencer,
              const RunOptions &options, RunFrameCounter *counter, Reporter report);
  // Restores the camera if restore() was not called.
  ~SequenceRun();
  SequenceRun(const SequenceRun &) = delete;
  SequenceRun &operator=(const SequenceRun &) = delete;

  // Writes the sequence, switches sequencer mode on, hands the frames to the
  // counter and starts the triggers. Throws std::exception when the camera
  // refuses; call restore() then. A camera removed meanwhile is waited for
  // (state CameraAway) like one removed during the run.
  void start();
  // Called regularly by the caller's loop: a camera away for longer than
  // the wait is lost.
  void checkWait();
  // Stops the triggers, takes the counter off the camera and puts a present
  // camera back into its editing state (sequencer mode off, software
  // trigger, editing frame rate). Failures are reported, not thrown;
  // false when the camera could not be put back (or was not there).
  bool restore();

  State state() const { return m_state; }
  // Why the run was lost; empty otherwise.
  QString failure() const { return m_failure; }
  // How often the camera was removed, and for how long in all (seconds).
  int removals() const { return m_removalCount; }
  double secondsAway() const;

 private:
  // The events as they come; the counts decide, so that a return whose
  // event overtakes the removal's is not mistaken for a removal.
  void cameraRemoved();
  void cameraReturned();
  void follow();
  // Running -> CameraAway: no triggers, the wait begins, the user is told.
  void leave();
  // The sequence into the camera as at the start of the run; `again`: after
  // the camera came back.
  void writeSequence(bool again);
  void startTriggers();
  void stopTriggers();
  void lose(const QString &reason);

  const QSharedPointer<VexoCamera> m_camera;
  const QSharedPointer<Sequencer> m_sequencer;
  const RunOptions &m_options;
  RunFrameCounter *const m_counter;
  const Reporter m_report;
  QObject m_context;  // receives the camera's signals; gone with the run
  QSharedPointer<VexoAutoTriggerThread> m_trigger;

  State m_state = State::Running;
  bool m_started = false;
  bool m_restored = false;
  bool m_restoredCleanly = false;
  int m_removalEvents = 0;
  int m_returnEvents = 0;
  int m_returnsAnswered = 0;  // returns for which the sequence was written again
  int m_removalCount = 0;
  QElapsedTimer m_away;       // since the camera left (while away)
  qint64 m_awayBeforeMs = 0;  // earlier absences
  QString m_failure;
};
