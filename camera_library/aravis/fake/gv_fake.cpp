// gv_fake.cpp - the loopback GigE Vision fake and the sequencer harness.
#include "gv_fake.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vexo_arv_fake {

namespace {

// Registers of the stock fake camera (arvfakecamera.h).
constexpr uint32_t kGainRaw = 0x110;
constexpr uint32_t kExposureUs = 0x120;
constexpr uint32_t kOffsetX = 0x130;
constexpr uint32_t kOffsetY = 0x134;
constexpr uint32_t kTriggerSoftware = 0x30c;

// Registers of sequencer-registers.xml.
constexpr uint32_t kSequencerMode = 0x8000;
constexpr uint32_t kSetStart = 0x8014;
constexpr uint32_t kSetActive = 0x8018;
constexpr uint32_t kFeatureEnable = 0x8040;  // + 4 * feature
constexpr uint32_t kSetNext = 0x8100;        // + 4 * set
constexpr uint32_t kTriggerSource = 0x8200;  // + 4 * set
constexpr uint32_t kSetSave = 0x8300;        // + 4 * set
constexpr uint32_t kHarnessTrigger = 0x8400;
constexpr uint32_t kSetLoad = 0x8500;    // + 4 * set
constexpr uint32_t kSetValues = 0x9000;  // + 0x100 * set + the camera's register
constexpr int kSets = 32;
// Feature order of SequencerFeatureSelector and the register of each.
constexpr uint32_t kFeatureRegisters[] = {kExposureUs, kGainRaw, kOffsetX, kOffsetY};

const char kLockPath[] = "/tmp/vexo-aravis-gv-fake.lock";

std::string replaceOnce(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) return std::string();
  return text.replace(at, from.size(), to);
}

}  // namespace

std::string sequencerFakeDescription(const std::string &fragmentPath) {
  std::ifstream in(fragmentPath);
  if (!in) return std::string();
  std::stringstream fragment;
  fragment << in.rdbuf();
  ArvFakeCamera *stock = arv_fake_camera_new("VXF-STOCK");
  size_t size = 0;
  const char *xml = arv_fake_camera_get_genicam_xml(stock, &size);
  std::string description = xml ? std::string(xml, size) : std::string();
  g_object_unref(stock);
  while (!description.empty() && description.back() == '\0') description.pop_back();
  description =
      replaceOnce(description, "<pFeature>DeviceControl</pFeature>",
                  "<pFeature>DeviceControl</pFeature>\n\t\t<pFeature>SequencerControl</pFeature>");
  description = replaceOnce(description, "<pValue>TriggerSoftwareCommandRegister</pValue>",
                            "<pValue>SequencerTriggerSoftwareRegister</pValue>");
  description = replaceOnce(description, "</RegisterDescription>",
                            fragment.str() + "\n</RegisterDescription>");
  // The values a set holds address the selected set's copy in
  // configuration mode.
  for (const char *reg :
       {"ExposureTimeAbsRegister", "GainRawRegister", "OffsetXRegister", "OffsetYRegister"}) {
    const size_t node = description.find(std::string("<IntReg Name=\"") + reg + "\"");
    const size_t address = node == std::string::npos ? node : description.find("</Address>", node);
    if (address == std::string::npos) return std::string();
    description.insert(address + 10, "\n\t\t<pAddress>SequencerValueOffset</pAddress>");
  }
  return description;
}

GvFake::GvFake(const Options &options) {
  lockFd_ = open(kLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lockFd_ >= 0) {
    fchmod(lockFd_, 0666);
    flock(lockFd_, LOCK_EX);
  }
  std::string xmlPath;
  if (options.sequencer) {
    const std::string description = sequencerFakeDescription(VEXO_ARAVIS_SEQUENCER_XML);
    if (description.empty()) {
      std::fprintf(stderr, "sequencer fake: cannot build its description from %s\n",
                   VEXO_ARAVIS_SEQUENCER_XML);
      return;
    }
    char pattern[] = "/tmp/vexo-sequencer-fake-XXXXXX.xml";
    const int fd = mkstemps(pattern, 4);
    if (fd < 0) return;
    const ssize_t written = write(fd, description.data(), description.size());
    close(fd);
    if (written != static_cast<ssize_t>(description.size())) return;
    xmlPath_ = pattern;
  }
  gvFake_ = arv_gv_fake_camera_new_full(kLoopbackAddress, options.serial.c_str(),
                                        xmlPath_.empty() ? nullptr : xmlPath_.c_str());
  if (!running()) {
    std::fprintf(stderr, "GigE Vision fake: cannot serve on %s\n", kLoopbackAddress);
    return;
  }
  if (options.sequencer) harness_ = std::thread([this] { harness(); });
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

// Watches the sequencer registers every 100 microseconds: a saved set
// becomes valid; a loaded set's values go into the camera's registers; a
// software trigger with sequencer mode on first copies the active set's
// enabled features into the camera's registers, publishes its number in
// SequencerSetActive, fires the camera's trigger, and then follows the
// set's path.
void GvFake::harness() {
  ArvFakeCamera *camera = fakeCamera();
  bool saved[kSets] = {};
  auto read = [camera](uint32_t address) {
    guint32 v = 0;
    arv_fake_camera_read_register(camera, address, &v);
    return v;
  };
  auto writeRegister = [camera](uint32_t address, guint32 v) {
    arv_fake_camera_write_register(camera, address, v);
  };
  auto copySet = [&](guint32 set, bool enabledOnly) {
    for (int f = 0; f < 4; ++f)
      if (!enabledOnly || read(kFeatureEnable + 4 * f))
        writeRegister(kFeatureRegisters[f], read(kSetValues + 0x100 * set + kFeatureRegisters[f]));
  };
  bool wasOn = false;
  guint32 active = 0;
  while (!stop_) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    for (int set = 0; set < kSets; ++set) {
      if (read(kSetSave + 4 * set)) {
        writeRegister(kSetSave + 4 * set, 0);
        saved[set] = true;
      }
      if (read(kSetLoad + 4 * set)) {
        writeRegister(kSetLoad + 4 * set, 0);
        if (saved[set]) copySet(set, false);
      }
    }
    const bool on = read(kSequencerMode) != 0;
    if (on && !wasOn) active = read(kSetStart) % kSets;
    wasOn = on;
    if (!read(kHarnessTrigger)) continue;
    writeRegister(kHarnessTrigger, 0);
    if (on) {
      if (saved[active]) copySet(active, true);
      writeRegister(kSetActive, active);
      lastSet_ = static_cast<int>(active);
    }
    writeRegister(kTriggerSoftware, 1);
    ++framesFired_;
    if (on && read(kTriggerSource + 4 * active) != 0) active = read(kSetNext + 4 * active) % kSets;
  }
}

}  // namespace vexo_arv_fake
