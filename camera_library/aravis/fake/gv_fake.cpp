// gv_fake.cpp - the loopback GigE Vision fake and the sequencer harness.
#include "gv_fake.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace vexo_arv_fake {

namespace {

// Registers of the stock fake camera (arvfakecamera.h).
constexpr uint32_t kWidth = 0x100;
constexpr uint32_t kHeight = 0x104;
constexpr uint32_t kGainRaw = 0x110;
constexpr uint32_t kExposureUs = 0x120;
constexpr uint32_t kPixelFormat = 0x128;
constexpr uint32_t kAcquisitionRegister = 0x124;
constexpr uint32_t kOffsetX = 0x130;
constexpr uint32_t kOffsetY = 0x134;
constexpr uint32_t kTriggerSoftware = 0x30c;

// Registers of sequencer-registers.xml.
constexpr uint32_t kSetSelector = 0x8008;
constexpr uint32_t kSetStart = 0x8014;
constexpr uint32_t kSetActive = 0x8018;
constexpr uint32_t kFeatureEnable = 0x8040;  // + 4 * feature
constexpr uint32_t kSetNext = 0x8100;
constexpr uint32_t kTriggerSource = 0x8200;
constexpr uint32_t kSetSave = 0x8300;
constexpr uint32_t kHarnessTrigger = 0x8400;
constexpr uint32_t kSetLoad = 0x8500;
// A stored set: 0x9000 + 0x100 * set, holding the path at +0 (next set) and
// +4 (trigger source) and the values at the camera's own register offsets.
constexpr uint32_t kSetStorage = 0x9000;
constexpr int kSets = 32;
// Feature order of SequencerFeatureSelector and the register of each.
constexpr uint32_t kFeatureRegisters[] = {kExposureUs, kGainRaw, kOffsetX, kOffsetY};

// Where a refused write lands: the locked register plus this offset.
constexpr uint32_t kFormatLockOffset = 0xC000;
constexpr uint32_t kSequencerLockOffset = 0x5000;

const char kLockPath[] = "/tmp/vexo-aravis-gv-fake.lock";

std::string readFile(const std::string &path) {
  std::ifstream in(path);
  if (!in) return std::string();
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Inserts `text` after the opening tag of the node that starts with `node`
// (or, with `after`, after the first `after` inside it). Empties the
// description when the node is missing, so that a changed stock description
// fails loudly.
void insertInto(std::string *description, const std::string &node, const std::string &text,
                const char *after = ">") {
  if (description->empty()) return;
  const size_t at = description->find(node);
  const size_t end = at == std::string::npos ? at : description->find(after, at + node.size());
  if (end == std::string::npos) {
    std::fprintf(stderr, "GigE Vision fake: no %s in the stock description\n", node.c_str());
    description->clear();
    return;
  }
  description->insert(end + std::strlen(after), text);
}

void replaceOnce(std::string *description, const std::string &from, const std::string &to) {
  if (description->empty()) return;
  const size_t at = description->find(from);
  if (at == std::string::npos) {
    std::fprintf(stderr, "GigE Vision fake: no '%s' in the stock description\n", from.c_str());
    description->clear();
    return;
  }
  description->replace(at, from.size(), to);
}

std::string enumEntry(const char *name, int value) {
  return std::string("\n\t\t<EnumEntry Name=\"") + name + "\" NameSpace=\"Standard\"><Value>" +
         std::to_string(value) + "</Value></EnumEntry>";
}

// A feature locked by `condition` (0 or 1); a write while it is locked
// lands 0xC000 above its register (pIndex, which Aravis evaluates on every
// access), where the harness counts it as refused.
void lock(std::string *description, const std::string &feature, const std::string &registerNode,
          const char *condition) {
  insertInto(description, feature, std::string("\n\t\t<pIsLocked>") + condition + "</pIsLocked>");
  if (registerNode.empty()) return;
  const std::string selectorIndex = "<pIndex Offset=\"0x20\">TriggerSelectorInteger</pIndex>";
  const size_t node = description->find(registerNode);
  const size_t end = node == std::string::npos ? node : description->find("</IntReg>", node);
  const size_t indexed = node == std::string::npos ? node : description->find(selectorIndex, node);
  if (indexed != std::string::npos && indexed < end) {
    // The trigger registers are indexed by the selector already: one index
    // carries both.
    description->replace(indexed, selectorIndex.size(),
                         "<pIndex Offset=\"0x20\">TriggerLockIndex</pIndex>");
  } else {
    insertInto(description, registerNode,
               std::string("\n\t\t<pIndex Offset=\"49152\">") + condition + "</pIndex>",
               "</Address>");
  }
}

}  // namespace

std::string fakeDescription(const GvFake::Options &options) {
  const std::string features = readFile(VEXO_ARAVIS_CAMERA_FEATURES_XML);
  std::string sequencer;
  if (options.sequencer) {
    sequencer = readFile(VEXO_ARAVIS_SEQUENCER_XML);
    std::string sources;
    const char *names[] = {"FrameEnd", "FrameStart", "ExposureEnd"};
    for (int i = 0; i < 3; ++i)
      if (options.sequencerTriggerSources & (1 << i)) sources += enumEntry(names[i], i + 1);
    const std::string placeholder = "<!--SEQUENCER_TRIGGER_SOURCES-->";
    const size_t at = sequencer.find(placeholder);
    if (at == std::string::npos) return std::string();
    sequencer.replace(at, placeholder.size(), sources);
  }
  if (features.empty() || (options.sequencer && sequencer.empty())) return std::string();
  ArvFakeCamera *stock = arv_fake_camera_new("VXF-STOCK");
  size_t size = 0;
  const char *xml = arv_fake_camera_get_genicam_xml(stock, &size);
  std::string description = xml ? std::string(xml, size) : std::string();
  g_object_unref(stock);
  while (!description.empty() && description.back() == '\0') description.pop_back();
  // Both edges, and the input lines the options name.
  insertInto(&description, "<Enumeration Name=\"TriggerActivation\"", enumEntry("FallingEdge", 1));
  if (options.linesFromOne) {
    const size_t at = description.find("<EnumEntry Name=\"Line0\"");
    const size_t end = at == std::string::npos ? at : description.find("</EnumEntry>", at);
    if (end == std::string::npos) return std::string();
    description.replace(at, end + 12 - at,
                        enumEntry("Line1", 2) + enumEntry("Line2", 3) + enumEntry("Line3", 4) +
                            enumEntry("Line4", 5));
  }
  if (options.lockTriggerWhileOn) {
    lock(&description, "<Enumeration Name=\"TriggerSelector\"", "", "TriggerLocked");
    lock(&description, "<Enumeration Name=\"TriggerSource\"",
         "<IntReg Name=\"TriggerSourceRegister\"", "TriggerLocked");
    lock(&description, "<Enumeration Name=\"TriggerActivation\"",
         "<IntReg Name=\"TriggerActivationRegister\"", "TriggerLocked");
  }
  // Exposure and gain follow the automatic functions while they run.
  lock(&description, "<Float Name=\"ExposureTimeAbs\"", "<IntReg Name=\"ExposureTimeAbsRegister\"",
       "ExposureLocked");
  lock(&description, "<Integer Name=\"GainRaw\"", "<IntReg Name=\"GainRawRegister\"", "GainLocked");
  // AcquisitionStart refused while the start lock is set.
  insertInto(&description, "<Command Name=\"AcquisitionStart\"",
             "\n\t\t<pIsLocked>AcquisitionStartLockRegister</pIsLocked>");
  replaceOnce(&description,
              "<pValue>AcquisitionCommandRegister</pValue>\n\t\t<CommandValue>1</CommandValue>",
              "<pValue>AcquisitionStartRegister</pValue>\n\t\t<CommandValue>1</CommandValue>");
  if (options.lockFormatWhileAcquiring) {
    lock(&description, "<Integer Name=\"Width\"", "<IntReg Name=\"WidthRegister\"",
         "AcquisitionLocked");
    lock(&description, "<Integer Name=\"Height\"", "<IntReg Name=\"HeightRegister\"",
         "AcquisitionLocked");
    lock(&description, "<Enumeration Name=\"PixelFormat\"", "<IntReg Name=\"PixelFormatRegister\"",
         "AcquisitionLocked");
  }
  if (options.sequencer) {
    replaceOnce(&description, "<pFeature>DeviceControl</pFeature>",
                "<pFeature>DeviceControl</pFeature>\n\t\t<pFeature>SequencerControl</pFeature>");
    // The software trigger goes to the harness, which switches to the
    // frame's set before it fires the camera's own trigger.
    replaceOnce(&description, "<pValue>TriggerSoftwareCommandRegister</pValue>",
                "<pValue>SequencerTriggerSoftwareRegister</pValue>");
  }
  replaceOnce(&description, "</RegisterDescription>",
              features + "\n" + sequencer + "\n</RegisterDescription>");
  return description;
}

GvFake::GvFake(const Options &options) : options_(options) {
  lockFd_ = open(kLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lockFd_ >= 0) {
    fchmod(lockFd_, 0666);
    flock(lockFd_, LOCK_EX);
  }
  const std::string description = fakeDescription(options);
  if (description.empty()) {
    std::fprintf(stderr, "GigE Vision fake: cannot build its description\n");
    return;
  }
  char pattern[] = "/tmp/vexo-gv-fake-XXXXXX.xml";
  const int fd = mkstemps(pattern, 4);
  if (fd < 0) return;
  const ssize_t written = write(fd, description.data(), description.size());
  close(fd);
  xmlPath_ = pattern;
  if (written != static_cast<ssize_t>(description.size())) return;
  gvFake_ = arv_gv_fake_camera_new_full(kLoopbackAddress, options.serial.c_str(), xmlPath_.c_str());
  if (!running()) {
    std::fprintf(stderr, "GigE Vision fake: cannot serve on %s\n", kLoopbackAddress);
    return;
  }
  // The state a camera boots in.
  if (options.autoFeaturesBootOn) {
    setRegister(kGainAutoRegister, 2);  // the stock GainAuto: Off 1, Continuous 2
    setRegister(kExposureAutoRegister, 2);
    setRegister(kBalanceWhiteAutoRegister, 2);
  } else {
    setRegister(kGainAutoRegister, 1);
  }
  if (options.linesFromOne) setRegister(kTriggerSourceRegister, 2);
  if (options.sequencer && options.sequencerBootsRunning) setRegister(kSequencerModeRegister, 1);
  harness_ = std::thread([this] { harness(); });
}

GvFake::~GvFake() {
  stop_ = true;
  if (harness_.joinable()) harness_.join();
  if (gvFake_) g_object_unref(gvFake_);
  if (!xmlPath_.empty()) unlink(xmlPath_.c_str());
  if (lockFd_ >= 0) close(lockFd_);  // releases the lock
}

bool GvFake::running() const {
  return gvFake_ && arv_gv_fake_camera_is_running(gvFake_);
}

ArvFakeCamera *GvFake::fakeCamera() const {
  return gvFake_ ? arv_gv_fake_camera_get_fake_camera(gvFake_) : nullptr;
}

void GvFake::stampFrameNumbers() {
  ArvFakeCamera *camera = fakeCamera();
  if (!camera) return;
  // The fake hands its buffer over before it records the size it fills:
  // the payload is the size.
  arv_fake_camera_set_fill_pattern(
      camera,
      [](ArvBuffer *buffer, void *data, guint32, guint32, ArvPixelFormat) {
        auto *self = static_cast<GvFake *>(data);
        auto *pixels =
            static_cast<uint8_t *>(const_cast<void *>(arv_buffer_get_data(buffer, nullptr)));
        const uint64_t number = ++self->framesSent_;
        if (pixels && arv_fake_camera_get_payload(self->fakeCamera()) >= sizeof(number))
          std::memcpy(pixels, &number, sizeof(number));
      },
      this);
}

uint32_t GvFake::registerValue(uint32_t address) const {
  guint32 v = 0;
  if (ArvFakeCamera *camera = fakeCamera()) arv_fake_camera_read_register(camera, address, &v);
  return v;
}

void GvFake::setRegister(uint32_t address, uint32_t value) {
  if (ArvFakeCamera *camera = fakeCamera()) arv_fake_camera_write_register(camera, address, value);
}

// The camera's firmware, looking at its registers every 200 microseconds:
// - a write to a locked feature landed beside its register: it is counted
//   as refused, and the copy beside gets the register's value again;
// - a trigger mode that goes off while the camera acquires is counted (the
//   camera runs free from then on);
// - automatic exposure and gain hold their values while on;
// - with the sequencer: SequencerSetSave copies the current path and values
//   into the selected set, SequencerSetLoad copies them back; a software
//   trigger with sequencer mode on copies the active set's enabled features
//   into the camera's registers, fires the frame and follows the set's path,
//   publishing the set of the next frame in SequencerSetActive when the
//   frame ends.
void GvFake::harness() {
  struct Locked {
    uint32_t address, beside, shadow;
  };
  std::vector<Locked> locked;
  auto guard = [&](uint32_t address, uint32_t offset) {
    const uint32_t v = registerValue(address);
    setRegister(address + offset, v);
    locked.push_back({address, address + offset, v});
  };
  if (options_.lockTriggerWhileOn) {
    guard(kTriggerSourceRegister, kFormatLockOffset);
    guard(kTriggerActivationRegister, kFormatLockOffset);
  }
  guard(kAcquisitionRegister, kFormatLockOffset);
  guard(kExposureRegister, kFormatLockOffset);
  guard(kGainRegister, kFormatLockOffset);
  if (options_.lockFormatWhileAcquiring)
    for (uint32_t address : {kWidth, kHeight, kPixelFormat}) guard(address, kFormatLockOffset);
  if (options_.sequencer) guard(kSequencerConfigurationRegister, kSequencerLockOffset);

  bool saved[kSets] = {};
  auto storage = [](uint32_t set) { return kSetStorage + 0x100 * set; };
  auto copyIn = [&](uint32_t set, bool enabledOnly) {
    for (int f = 0; f < 4; ++f)
      if (!enabledOnly || registerValue(kFeatureEnable + 4 * f))
        setRegister(kFeatureRegisters[f], registerValue(storage(set) + kFeatureRegisters[f]));
  };
  bool wasOn = false;
  bool wasTriggered = false;
  uint32_t active = 0;
  while (!stop_) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const bool acquiring = registerValue(kAcquisitionRegister) != 0;
    const bool triggered = registerValue(kTriggerModeRegister) != 0;
    if (acquiring && wasTriggered && !triggered) ++triggerOffWhileAcquiring_;
    wasTriggered = acquiring && triggered;
    for (Locked &l : locked) {
      if (registerValue(l.beside) != l.shadow) ++refusedWrites_;
      l.shadow = registerValue(l.address);
      setRegister(l.beside, l.shadow);
    }
    if (registerValue(kExposureAutoRegister) == 2) setRegister(kExposureRegister, kAutoExposureUs);
    if (registerValue(kGainAutoRegister) == 2) setRegister(kGainRegister, kAutoGain);
    if (!options_.sequencer) continue;
    const uint32_t selected = registerValue(kSetSelector) % kSets;
    // A command's register reads back 0 once it is carried out (GenICam's
    // IsDone), as on cameras whose save takes a while.
    if (registerValue(kSetSave)) {
      setRegister(storage(selected), registerValue(kSetNext));
      setRegister(storage(selected) + 4, registerValue(kTriggerSource));
      for (uint32_t reg : kFeatureRegisters)
        setRegister(storage(selected) + reg, registerValue(reg));
      saved[selected] = true;
      setRegister(kSetSave, 0);
    }
    if (registerValue(kSetLoad)) {
      if (saved[selected]) {
        setRegister(kSetNext, registerValue(storage(selected)));
        setRegister(kTriggerSource, registerValue(storage(selected) + 4));
        copyIn(selected, false);
      }
      setRegister(kSetLoad, 0);
    }
    const bool on = registerValue(kSequencerModeRegister) != 0;
    if (on && !wasOn) {
      active = registerValue(kSetStart) % kSets;
      setRegister(kSetActive, active);
    }
    wasOn = on;
    if (!registerValue(kHarnessTrigger)) continue;
    setRegister(kHarnessTrigger, 0);
    if (on) {
      if (saved[active]) copyIn(active, true);
      if (!options_.setActiveAdvancesAtFrameEnd) setRegister(kSetActive, active);
      lastSet_ = static_cast<int>(active);
    }
    setRegister(kTriggerSoftware, 1);
    ++framesFired_;
    if (on && saved[active] && registerValue(storage(active) + 4) != 0)
      active = registerValue(storage(active)) % kSets;
    if (on && options_.setActiveAdvancesAtFrameEnd) setRegister(kSetActive, active);
  }
}

}  // namespace vexo_arv_fake
