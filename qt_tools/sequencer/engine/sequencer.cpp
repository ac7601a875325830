// sequencer.cpp - the editor's sequencer controller over cl_sequencer.
//
// Every command result goes through checkCameraResult with this file's
// identifier, the operation's name and a fixed line number, so that a failure
// names its call site the same way in every build.
#include "sequencer.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "cameraerrors.h"
#include "sequencerfeatures.h"
#include "vexocamera.h"

namespace {

// The identifier every command result is reported under by checkCameraResult.
const char kSourceFile[] = "..\\qt_tools\\sequencer\\sequencer";

// Trigger modes: 0x1002 while configuring and while sequencer mode is on,
// 0x1008 (software trigger) otherwise.
constexpr int kSequencerTriggerMode = VEXO_TRIGGER_LO_HI;
// The trigger modes the editor switches between; loadConfiguration, readSets and
// enableSequencerMode set them around their camera work.
constexpr int kEditorTriggerMode = VEXO_TRIGGER_SOFTWARE;

// Turns a failed command result into the error raised by checkCameraResult, so each command's
// following steps are not reached.
void check(int result, const char *function, int line) {
  checkCameraResult(result, kSourceFile, function, line);
}

}  // namespace

// ---------------------------------------------------------------------------
// FeatureBuffer

FeatureBuffer::FeatureBuffer(size_t size) : m_data(std::malloc(size ? size : 1)), m_size(size) {
  // The constructor asks malloc for at least one byte, since malloc(0) may return null; m_size
  // still records the requested 0.
  if (!m_data) throw std::bad_alloc();
}

// Pairs with the malloc in the constructor; copying is deleted, so each block is freed once.
FeatureBuffer::~FeatureBuffer() {
  std::free(m_data);
}

// ---------------------------------------------------------------------------
// Sequencer

Sequencer::Sequencer(QSharedPointer<VexoCamera> camera) : m_camera(std::move(camera)) {
  // Runs the reset command on construction, so a failing camera makes construction throw.
  reset();
}

int Sequencer::sequencerCommand(uint32_t command, void *data, uint32_t size) {
  return cl_sequencer(m_camera->handle(), command, data, size);
}

void Sequencer::enableSequencerMode(bool enable) {
  // Remembers whether live video was running, so that only then is it restarted at the end.
  bool liveStopped = false;
  if (enable) {
    if (m_camera->isLiveVideoEnabled()) {
      m_camera->enableLiveVideo(false);
      liveStopped = true;
    }
    m_camera->setTriggerMode(kSequencerTriggerMode, true);
  }
  int32_t on = enable ? 1 : 0;
  // If this command fails, the lines below are skipped: live video stays stopped and the trigger
  // mode stays as set above.
  check(sequencerCommand(VEXO_SEQ_SET_MODE, &on, sizeof on), "Sequencer::enableSequencerMode", 40);
  if (!enable) m_camera->setTriggerMode(kEditorTriggerMode, true);
  if (liveStopped) m_camera->enableLiveVideo(true);
}

bool Sequencer::isSequencerModeEnabled() {
  int32_t mode = 0;
  check(sequencerCommand(VEXO_SEQ_GET_MODE, &mode, sizeof mode),
        "Sequencer::isSequencerModeEnabled", 56);
  // Only a reported 1 counts as on.
  return mode == 1;
}

void Sequencer::enableConfigurationMode(bool enable) {
  int32_t on = enable ? 1 : 0;
  check(sequencerCommand(VEXO_SEQ_SET_CONFIGURATION_MODE, &on, sizeof on),
        "Sequencer::enableConfigurationMode", 305);
}

void Sequencer::reset() {
  check(sequencerCommand(VEXO_SEQ_RESET, nullptr, 0), "Sequencer::reset", 63);
}

void Sequencer::saveConfiguration(const QString &path) {
  std::u16string wide = path.toStdU16String();
  // Hands the library the path as null-terminated UTF-16, with a size argument of 0.
  check(sequencerCommand(VEXO_SEQ_SAVE_FILE, &wide[0], 0), "Sequencer::saveConfiguration", 129);
}

void Sequencer::loadConfiguration(const QString &path) {
  // The load runs with the sequencer trigger mode and configuration mode on; a failing check at
  // the load leaves both in place.
  m_camera->setTriggerMode(kSequencerTriggerMode, true);
  enableConfigurationMode(true);
  int result;
  {
    std::u16string wide = path.toStdU16String();
    result = sequencerCommand(VEXO_SEQ_LOAD_FILE, &wide[0], 0);
  }  // the converted path is released before the result is checked
  check(result, "Sequencer::loadConfiguration", 138);
  m_camera->setTriggerMode(kEditorTriggerMode, true);
  enableConfigurationMode(false);
}

bool Sequencer::isFeatureEnabled(quint32 featureId) {
  // Widened to 64 bits for the library; the feature is selected first because the enabled query
  // that follows reads the selected feature.
  quint64 id = featureId;
  check(sequencerCommand(VEXO_SEQ_SELECT_FEATURE, &id, sizeof id), "Sequencer::isFeatureEnabled",
        193);
  int32_t enabled = 0;
  check(sequencerCommand(VEXO_SEQ_GET_FEATURE_ENABLED, &enabled, sizeof enabled),
        "Sequencer::isFeatureEnabled", 193);
  return enabled == 1;
}

void Sequencer::setSelectedSet(int set) {
  int32_t number = set;
  check(sequencerCommand(VEXO_SEQ_SELECT_SET, &number, sizeof number), "Sequencer::setSelectedSet",
        206);
}

int Sequencer::selectedSet() {
  int32_t number = 0;
  check(sequencerCommand(VEXO_SEQ_GET_SELECTED_SET, &number, sizeof number),
        "Sequencer::selectedSet", 212);
  return number;
}

void Sequencer::saveSet() {
  check(sequencerCommand(VEXO_SEQ_STORE_SET, nullptr, 0), "Sequencer::saveSet", 218);
}

int Sequencer::startSet() {
  int32_t number = 0;
  check(sequencerCommand(VEXO_SEQ_GET_START_SET, &number, sizeof number), "Sequencer::startSet",
        225);
  return number;
}

VexoSequencerPath Sequencer::selectedPath() {
  // Zeroed so the returned record is defined even before the camera fills it.
  VexoSequencerPath path{0, 0, 0, 0};
  check(sequencerCommand(VEXO_SEQ_GET_PATH, &path, sizeof path), "Sequencer::selectedPath", 243);
  return path;
}

void Sequencer::selectFeature(quint32 featureId) {
  quint64 id = featureId;
  check(sequencerCommand(VEXO_SEQ_SELECT_FEATURE, &id, sizeof id), "Sequencer::selectFeature", 251);
}

void Sequencer::enableFeature(quint32 featureId, bool enable) {
  quint64 id = featureId;
  check(sequencerCommand(VEXO_SEQ_SELECT_FEATURE, &id, sizeof id), "Sequencer::enableFeature", 259);
  int32_t on = enable ? 1 : 0;
  check(sequencerCommand(VEXO_SEQ_ENABLE_FEATURE, &on, sizeof on), "Sequencer::enableFeature", 259);
}

QSharedPointer<FeatureBuffer> Sequencer::featureValue(quint32 featureId, quint64 size) {
  quint64 id = featureId;
  check(sequencerCommand(VEXO_SEQ_SELECT_FEATURE, &id, sizeof id), "Sequencer::featureValue", 285);
  // Allocated before the read; if the read throws, the shared pointer frees the buffer during
  // unwinding.
  QSharedPointer<FeatureBuffer> value(new FeatureBuffer(size));
  check(sequencerCommand(VEXO_SEQ_GET_FEATURE_VALUE, value->data(), static_cast<uint32_t>(size)),
        "Sequencer::featureValue", 285);
  return value;
}

void Sequencer::enableAllFeatures(bool enable) {
  // One select-and-enable pair per table entry, in ascending id order; a failure stops at that
  // feature.
  for (auto it = sequencerFeatures.cbegin(); it != sequencerFeatures.cend(); ++it)
    enableFeature(it.key(), enable);
}

QList<quint32> Sequencer::enabledFeatures() {
  QList<quint32> ids;
  for (auto it = sequencerFeatures.cbegin(); it != sequencerFeatures.cend(); ++it)
    if (isFeatureEnabled(it.key())) ids.append(it.key());
  return ids;
}

int Sequencer::setCount() {
  int32_t count = 0;
  // Failures here are reported under readSets' name.
  check(sequencerCommand(VEXO_SEQ_GET_SET_COUNT, &count, sizeof count), "Sequencer::readSets", 160);
  return count;
}

SequencerSetMap Sequencer::readSets(QMap<int, VexoSequencerPath> *paths) {
  m_camera->setTriggerMode(kSequencerTriggerMode, true);
  enableConfigurationMode(true);
  // The walk ends at the start set at the latest after visiting every set
  // once; a path that does not lead back to it would loop for ever.
  const int maxSteps = setCount();
  // The enabled features are queried once, before the walk, and the same list is read for every
  // set.
  const QList<quint32> features = enabledFeatures();
  setSelectedSet(startSet());

  SequencerSetMap sets;
  int steps = 0;
  for (;;) {
    // With 3 sets, steps 0, 1 and 2 pass and a fourth step throws; configuration mode then stays
    // on.
    if (steps++ >= maxSteps)
      throw std::runtime_error("The sequence's path does not lead back to its start set.");
    const VexoSequencerPath path = selectedPath();
    QMap<quint32, QSharedPointer<FeatureBuffer>> values;
    for (quint32 id : features)
      values.insert(id, featureValue(id, sequencerFeatures.value(id).valueSize));
    // The number is read from the camera, so the key is the set actually selected.
    const int number = selectedSet();
    sets.insert(number, values);
    if (paths) paths->insert(number, path);
    // The next set is selected before the comparison, so the walk ends with the start set
    // selected, e.g. for 1→2→1: read 1, select 2; read 2, select 1, stop.
    setSelectedSet(path.next_set);
    if (path.next_set == startSet()) break;
  }

  m_camera->setTriggerMode(kEditorTriggerMode, true);
  enableConfigurationMode(false);
  return sets;
}
