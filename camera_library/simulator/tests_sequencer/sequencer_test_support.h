// sequencer_test_support.h - small helpers shared by the sequencer engine
// tests: a fresh engine, typed command calls, UTF-16 paths, temporary folders.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "sequencer_engine.h"
#include "vexo_api.h"

namespace vexo_sim::testing {

inline const char *kModel = "UI-1240SE-C";
// Sets are numbered 0 to kSets - 1, so with the default of 32 the tests use 31 as the last set and
// 32 as the first number past it.
constexpr int32_t kSets = 32;

// Values as the camera holds them before anything is stored.
inline SequencerSetValues cameraValues(double exposureMs = 20.0, int32_t master = 10) {
  SequencerSetValues v;
  v.exposureMs = exposureMs;
  v.gain[0] = master;
  v.gain[1] = 11;
  v.gain[2] = 12;
  v.gain[3] = 13;
  v.aoiX = 8;
  v.aoiY = 16;
  v.flashMode = 1;
  v.flashDuration = 500;
  v.flashDelay = 20;
  return v;
}

inline SequencerLimits cameraLimits() {
  // The file tests probe one step past these limits: for example exposure 2000.5 and 0.001 ms,
  // offsets 641 and 513, and a flash duration of 20001.
  SequencerLimits limits;
  limits.exposureMinMs = 0.01;
  limits.exposureMaxMs = 2000.0;
  limits.aoiXMax = 640;
  limits.aoiYMax = 512;
  limits.flashDurationMax = 20000;
  limits.flashDelayMax = 20000;
  return limits;
}

inline std::u16string utf16(const std::string &ascii) {
  // Each byte becomes one char16_t code unit, so only ASCII text keeps its meaning here. Callers
  // append non-ASCII parts as UTF-16 literals instead.
  return std::u16string(ascii.begin(), ascii.end());
}

// An engine driven like a camera: `current` stands for the camera's settings.
class EngineDriver {
 public:
  explicit EngineDriver(int32_t sets = kSets, std::string model = kModel,
                        int32_t triggerSources = kAllTriggerSources)
      : engine(sets, std::move(model), triggerSources) {}

  // Every call hands the engine the driver's `current` and `limits`. Whatever `current` holds at
  // the moment of the call is what the engine treats as the camera's live settings.
  int32_t raw(uint32_t cmd, void *data, uint32_t size) {
    return engine.command(cmd, data, size, current, limits);
  }
  int32_t setInt(uint32_t cmd, int32_t value) { return raw(cmd, &value, 4); }
  int32_t getInt(uint32_t cmd, int32_t *value) {
    *value = -12345;
    return raw(cmd, value, 4);
  }
  int32_t intOf(uint32_t cmd) {
    int32_t value = 0;
    // A failed read is recorded as a test failure, but the function still returns, and the value
    // is then the sentinel.
    EXPECT_EQ(getInt(cmd, &value), VEXO_SUCCESS) << "command " << cmd;
    return value;
  }
  // Feature ids are 64-bit, so the block is 8 bytes.
  int32_t selectFeature(uint64_t id) { return raw(VEXO_SEQ_SELECT_FEATURE, &id, 8); }
  int32_t setPath(int32_t next, int32_t trigger, int32_t index = 0) {
    // The fields are, in order, path_index, next_set, trigger_source and reserved. Index 0 is the
    // only path, since the path count reads as 1.
    VexoSequencerPath path{index, next, trigger, 0};
    return raw(VEXO_SEQ_SET_PATH, &path, sizeof path);
  }
  VexoSequencerPath path() {
    // The -1 fields show any field that the engine leaves unwritten.
    VexoSequencerPath path{0, -1, -1, -1};
    EXPECT_EQ(raw(VEXO_SEQ_GET_PATH, &path, sizeof path), VEXO_SUCCESS);
    return path;
  }
  int32_t enable(uint64_t id, bool on) {
    int32_t r = selectFeature(id);
    // Enabling acts on whichever feature is selected. If the selection fails, its error is
    // returned and nothing is enabled.
    return r ? r : setInt(VEXO_SEQ_ENABLE_FEATURE, on ? 1 : 0);
  }
  // Stores `values` into set `set` with the path to `next`.
  void store(int32_t set, const SequencerSetValues &values, int32_t next, int32_t trigger = 1) {
    // The ASSERTs here return only from store, not from the calling test. Callers check the
    // outcome through later expectations.
    ASSERT_EQ(setInt(VEXO_SEQ_SELECT_SET, set), VEXO_SUCCESS);
    // Storing a set copies the camera's current settings into the selected set. `current` is
    // therefore swapped for `values` only around the store command, then put back, so that later
    // frames still see the original camera values.
    SequencerSetValues saved = current;
    current = values;
    ASSERT_EQ(raw(VEXO_SEQ_STORE_SET, nullptr, 0), VEXO_SUCCESS);
    current = saved;
    // The path goes to the set that is still selected, the one just stored.
    ASSERT_EQ(setPath(next, trigger), VEXO_SUCCESS);
  }
  int32_t save(const std::string &path) {
    std::u16string wide = utf16(path);
    // Size 0 lets the engine read up to the terminator. A std::u16string always keeps a null after
    // its last unit, so &wide[0] is terminated.
    return raw(VEXO_SEQ_SAVE_FILE, &wide[0], 0);
  }
  int32_t load(const std::string &path) {
    std::u16string wide = utf16(path);
    return raw(VEXO_SEQ_LOAD_FILE, &wide[0], 0);
  }

  SequencerEngine engine;
  // `current` and `limits` start as the helpers' values and may be changed freely by a test
  // between commands.
  SequencerSetValues current = cameraValues();
  SequencerLimits limits = cameraLimits();
};

// Names parameterised cases after their `name` field.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case> &tested) const {
    // gtest takes names of letters, digits and underscores only, so each case's `name` must keep
    // to these.
    return tested.param.name;
  }
};

// A temporary folder removed with everything in it at the end of the test.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
    // rather than a pointer to a literal.
    char pattern[] = "/tmp/vexo-seq-test-XXXXXX";
    if (const char *made = mkdtemp(pattern))
      path_ = made;
    else
      ADD_FAILURE() << "cannot create a temporary folder";
  }
  ~TemporaryFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vexo_sim::testing
