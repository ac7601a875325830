// camerarun.cpp - a sequence run on CameraCore: the sequence loaded into
// the camera through the library's sequence file, sequencer mode, the
// software triggers, and the way back to the editing state. The steps and
// their order are those of vexo-sequence run (Sequencer::loadConfiguration
// and enableSequencerMode).
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <string>

#include "camera.h"
#include "sequencefile.h"

namespace vexo_py {

namespace {

// Trigger modes: 0x1002 while configuring and while sequencer mode is on,
// software trigger between (as the editor does).
constexpr int kSequencerTriggerMode = VEXO_TRIGGER_LO_HI;
constexpr int kConfigurationEndTriggerMode = VEXO_TRIGGER_SOFTWARE;
constexpr int kLongestPeriodMs = 3600000;  // an hour, as vexo-sequence allows

// The ring problems of `sequence`, one line each, as the check names them
// (no ranges given: only the path is judged).
std::vector<std::string> ringProblems(const SequenceFile &sequence) {
  std::vector<std::string> problems;
  for (const QString &line : checkSequence(sequence, QString(), SequenceLimits()))
    problems.push_back(line.toStdString());
  return problems;
}

}  // namespace

SequenceLimits CameraCore::sequenceLimits(double fps) {
  SequenceLimits limits;
  limits.exposureMinimumMs = exposureRange().minimum;
  limits.exposureMaximumMs = exposureMaximumAt(fps);
  limits.gainMinimum = int(gainRange().minimum);
  limits.gainMaximum = int(gainRange().maximum);
  VexoPoint minimum{0, 0}, maximum{0, 0};
  check(cl_aoi(handle_, VEXO_AOI_GET_POS_MIN, &minimum, sizeof minimum), name() + ": AOI range");
  check(cl_aoi(handle_, VEXO_AOI_GET_POS_MAX, &maximum, sizeof maximum), name() + ": AOI range");
  limits.aoiXMinimum = minimum.x;
  limits.aoiXMaximum = maximum.x;
  limits.aoiYMinimum = minimum.y;
  limits.aoiYMaximum = maximum.y;
  VexoFlashParams low{0, 0}, high{0, 0};
  check(cl_flash(handle_, VEXO_FLASH_GET_PARAMS_MIN, &low, sizeof low), name() + ": flash range");
  check(cl_flash(handle_, VEXO_FLASH_GET_PARAMS_MAX, &high, sizeof high), name() + ": flash range");
  limits.flashDelayMinimum = low.delay;
  limits.flashDelayMaximum = high.delay;
  limits.flashDurationMinimum = int(low.duration);
  limits.flashDurationMaximum = int(high.duration);
  return limits;
}

void CameraCore::loadSequence(const SequenceFile &sequence) {
  // The library reads sequences from its file: one in a folder of its own.
  QTemporaryDir folder;
  if (!folder.isValid())
    throw Error(ErrorKind::File,
                "cannot make a temporary folder: " + folder.errorString().toStdString());
  const QString path = folder.filePath(QStringLiteral("sequence.xml"));
  writeSequenceFile(sequence, path);
  setTriggerModeLocked(kSequencerTriggerMode);
  int32_t on = 1;
  check(cl_sequencer(handle_, VEXO_SEQ_SET_CONFIGURATION_MODE, &on, sizeof on),
        name() + ": configuration mode");
  std::u16string wide = path.toStdU16String();
  const int loaded = cl_sequencer(handle_, VEXO_SEQ_LOAD_FILE, &wide[0], 0);
  if (loaded != VEXO_SUCCESS) {
    int32_t off = 0;
    cl_sequencer(handle_, VEXO_SEQ_SET_CONFIGURATION_MODE, &off, sizeof off);
    Error error(loaded == VEXO_CAMERA_NOT_PRESENT ? ErrorKind::CameraRemoved : ErrorKind::Sequence,
                describe(name() + ": the camera refuses the sequence", loaded), loaded);
    error.problems.push_back("the camera refuses the sequence: " + libraryText(loaded) + " (code " +
                             std::to_string(loaded) + ")");
    throw error;
  }
  setTriggerModeLocked(kConfigurationEndTriggerMode);
  int32_t off = 0;
  check(cl_sequencer(handle_, VEXO_SEQ_SET_CONFIGURATION_MODE, &off, sizeof off),
        name() + ": configuration mode");
}

std::string CameraCore::sequenceRefusal(const SequenceFile &sequence) {
  std::lock_guard<std::mutex> op(opMutex_);
  allowIn({CameraState::Idle}, "check()");
  if (!hasSequencer_) return name() + " (" + model_ + ") has no sequencer";
  const int triggerBefore = triggerMode();
  std::string refusal;
  try {
    check(cl_sequencer(handle_, VEXO_SEQ_RESET, nullptr, 0), name() + ": sequencer reset");
    loadSequence(sequence);
  } catch (const Error &error) {
    if (error.kind != ErrorKind::Sequence) throw;
    refusal = error.problems.empty() ? error.what() : error.problems.front();
  }
  // The camera's sequence does not outlive the check.
  int32_t off = 0;
  cl_sequencer(handle_, VEXO_SEQ_SET_CONFIGURATION_MODE, &off, sizeof off);
  cl_sequencer(handle_, VEXO_SEQ_RESET, nullptr, 0);
  setTriggerModeLocked(triggerBefore);
  return refusal;
}

uint64_t CameraCore::startRun(const SequenceFile &sequence, int periodMs) {
  std::lock_guard<std::mutex> op(opMutex_);
  allowIn({CameraState::Idle}, "run()");
  if (!hasSequencer_)
    throw Error(
        ErrorKind::NotSupported,
        describe(name() + " (" + model_ + ") has no sequencer", VEXO_NOT_SUPPORTED_BY_MODEL),
        VEXO_NOT_SUPPORTED_BY_MODEL);
  if (periodMs < 1 || periodMs > kLongestPeriodMs)
    throw outOfRange("period_ms", periodMs, {1, double(kLongestPeriodMs), 1}, " ms",
                     VEXO_INVALID_PARAMETER);
  // A path that is not a closed ring would take the camera to sets nobody
  // wrote: refused before the camera is touched.
  const std::vector<std::string> problems = ringProblems(sequence);
  if (!problems.empty()) {
    std::string message = name() + ": the sequence's path is not a closed ring:";
    for (const std::string &problem : problems) message += "\n  " + problem;
    Error error(ErrorKind::Sequence, message);
    error.problems = problems;
    throw error;
  }

  savedTriggerMode_ = triggerMode();
  savedFrameRate_ = frameRate();
  try {
    if (liveRunning()) stopLive();
    drainQueue();
    check(cl_sequencer(handle_, VEXO_SEQ_RESET, nullptr, 0), name() + ": sequencer reset");
    loadSequence(sequence);
    double applied = 0.0;
    check(cl_set_frame_rate(handle_, 1000.0 / periodMs, &applied), name() + ": frame rate");
    setTriggerModeLocked(kSequencerTriggerMode);
    int32_t on = 1;
    check(cl_sequencer(handle_, VEXO_SEQ_SET_MODE, &on, sizeof on), name() + ": sequencer mode");
    startLive();
    startTriggers(periodMs);
  } catch (...) {
    restoreAfterRun();  // the failure being thrown is the one to report
    throw;
  }
  const uint64_t token = nextToken_++;
  {
    std::lock_guard<std::mutex> lock(memoryMutex_);
    state_ = CameraState::RunningSequence;
  }
  activeToken_.store(token);
  return token;
}

std::optional<Error> CameraCore::restoreAfterRun() {
  std::optional<Error> first;
  auto attempt = [&first](const auto &step) {
    try {
      step();
    } catch (const Error &error) {
      if (!first) first = error;
    }
  };
  stopTriggers();
  attempt([this] {
    if (liveRunning()) stopLive();
  });
  attempt([this] {
    if (sequencerMode()) {
      int32_t off = 0;
      check(cl_sequencer(handle_, VEXO_SEQ_SET_MODE, &off, sizeof off),
            name() + ": switching sequencer mode off");
    }
  });
  attempt([this] {
    int32_t off = 0;
    check(cl_sequencer(handle_, VEXO_SEQ_SET_CONFIGURATION_MODE, &off, sizeof off),
          name() + ": switching configuration mode off");
  });
  attempt([this] {
    check(cl_set_trigger_mode(handle_, savedTriggerMode_), name() + ": restoring the trigger mode");
  });
  attempt([this] {
    double applied = 0.0;
    if (savedFrameRate_ > 0.0)
      check(cl_set_frame_rate(handle_, savedFrameRate_, &applied),
            name() + ": restoring the frame rate");
  });
  return first;
}

void CameraCore::startTriggers(int periodMs) {
  {
    std::lock_guard<std::mutex> lock(triggerMutex_);
    triggerStop_ = false;
  }
  triggerThread_ = std::thread([this, periodMs] {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(periodMs);
    auto next = Clock::now();
    std::unique_lock<std::mutex> lock(triggerMutex_);
    while (!triggerStop_) {
      lock.unlock();
      // A refused trigger (the camera gone) is not retried: the frame wait
      // reports the camera's state.
      cl_force_trigger(handle_);
      lock.lock();
      next += period;
      const auto now = Clock::now();
      if (next < now) next = now;  // late (a busy machine): no burst to catch up
      triggerWake_.wait_until(lock, next, [this] { return triggerStop_; });
    }
  });
}

void CameraCore::stopTriggers() {
  if (!triggerThread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(triggerMutex_);
    triggerStop_ = true;
  }
  triggerWake_.notify_all();
  triggerThread_.join();
}

}  // namespace vexo_py
