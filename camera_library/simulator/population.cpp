// population.cpp - the cameras the simulator serves: the built-in default
// population and the reader of a VEXO_SIM_CONFIG file (INI, one section per
// camera; the format is described in CONFIG.md).
#include <ini.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "camera_model.h"
#include "vexo_api.h"

namespace vexo_sim {

namespace {

// Limits of a configuration file. They keep the records of the camera
// interface (text sizes) and the device-id selector (15 bits) valid and the
// simulator's memory use sane.
constexpr size_t kMaxCameras = 64;
// Byte limits of the text keys model, full_model, sensor_model and serial, enforced by the text
// lambda in applyKey before a value is stored.
constexpr size_t kMaxModel = 15;
constexpr size_t kMaxFullModel = 31;
constexpr size_t kMaxSensorModel = 31;
constexpr size_t kMaxSerial = 11;
// Checked against the trimmed name in parseFormats.
constexpr size_t kMaxFormatName = 63;
// Checked in finishCamera on the total, since several format lines of one section each add
// formats.
constexpr size_t kMaxFormats = 64;
// Checked after all values of a pixel_clocks line are parsed.
constexpr size_t kMaxPixelClocks = 32;
// Bounds the sensor width and height and every image format's width and height.
constexpr int32_t kMaxSensorSide = 8192;
// Ids 1 to 1000 are USB and 1001 up to kLastEthernetDeviceId Ethernet; finishCamera derives or
// checks the interface from this split.
constexpr uint32_t kFirstUsbDeviceId = 1;
constexpr uint32_t kLastUsbDeviceId = 1000;
constexpr uint32_t kLastEthernetDeviceId = VEXO_OPEN_DEVICE_ID_MASK;
constexpr uint32_t kMaxPixelClockMhz = 1000;
// Upper bound of sequencer_sets; the lower bound is 1.
constexpr int32_t kMaxSequencerSets = 255;
constexpr int32_t kAllSequencerTriggerSources =
    VEXO_SEQ_TRIGGER_MASK_FRAME_END | VEXO_SEQ_TRIGGER_MASK_FRAME_START |
    VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END;  // the image information holds the set in a byte
// Bound of firmware_upload_ms; finishCamera allows a non-zero value only with starter_firmware.
constexpr int32_t kMaxFirmwareUploadMs = 600000;
// The file is read whole and then measured against this.
constexpr size_t kMaxFileBytes = 1 << 20;
// A binning or subsampling mask with any other bit is refused in applyKey.
constexpr int32_t kAllFactorBits = VEXO_FACTOR_HORIZONTAL_MASK | VEXO_FACTOR_VERTICAL_MASK;

// 2x and 4x in both directions.
constexpr int32_t kFactors2x4x =
    VEXO_FACTOR_H2X | VEXO_FACTOR_V2X | VEXO_FACTOR_H4X | VEXO_FACTOR_V4X;

// The built-in cameras set their fields directly and never pass through finishCamera, yet keep its
// rules: the default pixel clock is listed, each format fits the sensor, and ids 1 and 2 lie in
// the USB range.
CameraModel colorUsbCamera() {
  CameraModel c;
  c.model = "VX-U13C";
  c.fullModel = "VX-U13C-USB3 Colour";
  c.sensorModel = "VXS-1.3M-C";
  c.serial = "4102830001";
  c.deviceId = 1;
  c.cameraId = 1;
  c.sensorId = 0x0211;
  c.ethernet = false;
  c.color = true;
  c.maxWidth = 1280;
  c.maxHeight = 1024;
  c.pixelClocks = {5, 10, 20, 30, 40, 43};
  c.defaultPixelClock = 30;
  c.formats = {{1, 1280, 1024, "1280x1024 SXGA"},
               {2, 1280, 960, "1280x960 4:3"},
               {3, 1024, 768, "1024x768 XGA"},
               {4, 800, 600, "800x600 SVGA"},
               {5, 640, 480, "640x480 VGA"}};
  c.arbitraryAoi = true;
  c.supportedBinning = kFactors2x4x;
  c.supportedSubsampling = kFactors2x4x;
  c.hasMasterGain = true;
  c.hasColorGains = true;
  c.sequencerSupported = true;
  c.sequencerSets = 32;
  c.memoryMode = true;
  c.minExposureMs = 0.009;
  return c;
}

CameraModel monoUsbCamera() {
  CameraModel c;
  c.model = "VX-U50M";
  c.fullModel = "VX-U50M-USB3 Mono";
  c.sensorModel = "VXS-5.0M-M";
  c.serial = "4102830002";
  c.deviceId = 2;
  c.cameraId = 2;
  c.sensorId = 0x0235;
  c.ethernet = false;
  c.color = false;
  c.maxWidth = 2560;
  c.maxHeight = 1920;
  c.pixelClocks = {10, 20, 40, 60, 86, 96};
  c.defaultPixelClock = 86;
  c.formats = {{1, 2560, 1920, "2560x1920 5M"},      {2, 2048, 1536, "2048x1536 QXGA"},
               {3, 1920, 1080, "1920x1080 Full HD"}, {4, 1280, 1024, "1280x1024 SXGA"},
               {5, 1280, 720, "1280x720 HD"},        {6, 640, 480, "640x480 VGA"}};
  c.arbitraryAoi = true;
  c.supportedBinning = kFactors2x4x;
  c.supportedSubsampling = kFactors2x4x | VEXO_FACTOR_H8X | VEXO_FACTOR_V8X;
  c.hasMasterGain = true;
  c.hasColorGains = false;
  c.sequencerSupported = true;
  c.sequencerSets = 32;
  c.memoryMode = true;
  c.minExposureMs = 0.015;
  return c;
}

// Device id 1001 is the first above kLastUsbDeviceId, matching ethernet = true; without a
// sequencer it has 0 sets, as finishCamera gives such cameras.
CameraModel colorEthernetCamera() {
  CameraModel c;
  c.model = "VX-E23C";
  c.fullModel = "VX-E23C-GigE Colour";
  c.sensorModel = "VXS-2.3M-C";
  c.serial = "4102830003";
  c.deviceId = 1001;
  c.cameraId = 3;
  c.sensorId = 0x0552;
  c.ethernet = true;
  c.color = true;
  c.maxWidth = 1936;
  c.maxHeight = 1216;
  c.pixelClocks = {30, 59, 79, 118, 148};
  c.defaultPixelClock = 118;
  c.formats = {{1, 1936, 1216, "1936x1216 2.3M"},
               {2, 1920, 1080, "1920x1080 Full HD"},
               {3, 1280, 720, "1280x720 HD"},
               {4, 640, 480, "640x480 VGA"}};
  c.arbitraryAoi = true;
  c.supportedBinning = VEXO_FACTOR_H2X | VEXO_FACTOR_V2X;
  c.supportedSubsampling = kFactors2x4x;
  c.hasMasterGain = true;
  c.hasColorGains = true;
  c.sequencerSupported = false;
  c.sequencerSets = 0;
  c.memoryMode = true;
  c.minExposureMs = 0.027;
  return c;
}

// ---------------------------------------------------------------------------
// Configuration file reading.

std::string trim(const std::string &s) {
  // Trims spaces, tabs, CR and LF at both ends; text made only of these gives "", so callers see a
  // blank value as empty.
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Strips one pair of surrounding double quotes.
std::string unquote(const std::string &s) {
  std::string t = trim(s);
  // Only a matching pair goes: "\"abc\"" gives abc, while a lone quote or a quote at one end
  // stays. The inner text is not trimmed again, so quotes keep spaces inside them.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return t;
}

// Parses a whole decimal or 0x-prefixed hexadecimal integer. std::from_chars
// does not depend on the process locale (a Qt program sets it from the
// environment).
bool parseInteger(const std::string &text, long long minValue, long long maxValue, long long *out) {
  const std::string t = trim(text);
  const char *begin = t.data(), *end = t.data() + t.size();
  int base = 10;
  // "0x1F" is read in base 16 as 31. "0x" alone is only two characters, so it goes to base 10 and
  // fails at the 'x'.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    begin += 2;
    // from_chars takes a minus in base 16 too, so "0x-5" is refused here; decimal text may be
    // negative where minValue allows. A leading '+' is refused by from_chars in both bases.
    if (*begin == '-') return false;
  }
  if (begin == end) return false;
  long long v = 0;
  const std::from_chars_result r = std::from_chars(begin, end, v, base);
  // "12 MHz" stops early at the space and is refused; a value beyond long long fails through ec.
  if (r.ec != std::errc() || r.ptr != end) return false;
  if (v < minValue || v > maxValue) return false;
  *out = v;
  return true;
}

bool parseDouble(const std::string &text, double minValue, double maxValue, double *out) {
  const std::string t = trim(text);
  if (t.empty()) return false;
  double v = 0;
  const std::from_chars_result r =
      std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  // Written as a negated range test so that NaN, for which every comparison is false, is refused
  // as well.
  if (!(v >= minValue && v <= maxValue)) return false;
  *out = v;
  return true;
}

// Character classes of ASCII alone: the <cctype> functions follow the
// process locale, and a file must mean the same under every locale.
bool isAsciiAlnum(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

char asciiLower(char ch) {
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Case-insensitive: "TRUE", "Yes" and "off" all read; anything else, an empty value included,
// fails.
bool parseBool(const std::string &text, bool *out) {
  std::string t = trim(text);
  for (char &ch : t) ch = asciiLower(ch);
  if (t == "true" || t == "yes" || t == "on" || t == "1") {
    *out = true;
    return true;
  }
  if (t == "false" || t == "no" || t == "off" || t == "0") {
    *out = false;
    return true;
  }
  return false;
}

// Always returns at least one part: "" gives one empty part, "a,,b" three with an empty middle,
// and a trailing separator an empty last part; callers decide whether empty parts are errors.
std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (char ch : s) {
    if (ch == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  parts.push_back(cur);
  return parts;
}

// Refuses control bytes below 0x20 and DEL; bytes from 0x80 up pass, so UTF-8 text is accepted and
// the length limits count bytes.
bool isPrintableText(const std::string &s) {
  for (char ch : s) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

// One camera section while it is being read.
struct SectionState {
  std::string name;
  // Line of the section header, used for errors found by finishCamera after the whole file is
  // read.
  int firstLine = 0;
  CameraModel camera;
  // Lets applyKey refuse repeats and finishCamera check required keys and tell a given value from
  // a default.
  std::set<std::string> keys;  // keys given so far
  // Record keys whose presence changes what finishCamera infers or allows; a given color_gains,
  // for instance, stops it from following color.
  bool interfaceGiven = false;
  bool colorGainsGiven = false;
  bool sequencerSetsGiven = false;
  bool triggerSourcesGiven = false;
};

// What the INI callbacks share: the file, the sections read so far and the
// first error. Owned by loadPopulationFile for one call.
struct ParseState {
  std::string path;
  // The file's lines, handed to inih one at a time so that the reader knows
  // the current line number and can spot sections that inih does not report
  // (an empty section) and lines that are too long.
  std::vector<std::string> lines;
  // Index of the next line readLine hands to inih; currentLine is that line's 1-based number once
  // handed out.
  size_t nextLine = 0;
  int currentLine = 0;
  // Sections in file order; sectionIndex maps a name to its position so the section name inih
  // passes finds its state.
  std::vector<SectionState> sections;
  std::map<std::string, size_t> sectionIndex;
  std::string error;  // the first error, already formatted

  void fail(int line, const std::string &what) {
    if (!error.empty()) return;
    error = path;
    if (line > 0) error += ':' + std::to_string(line);
    error += ": " + what;
  }
};

bool validSectionName(const std::string &name) {
  static const std::string prefix = "camera.";
  // Needs "camera." and at least one more character; the compare is case-sensitive, so "Camera.a"
  // is refused, as is "camera." alone.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.size() > 40) return false;  // inih keeps section names below 50 bytes
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const char ch = name[i];
    if (!isAsciiAlnum(ch) && ch != '_' && ch != '-') return false;
  }
  return true;
}

// Reads a pixel-clock list "5, 10, 20"; ascending, distinct, 1..1000 MHz.
bool parsePixelClocks(const std::string &value, std::vector<uint32_t> *out, std::string *why) {
  std::vector<uint32_t> clocks;
  // Each part is trimmed inside parseInteger; an empty value splits into one empty part and is
  // refused.
  for (const std::string &part : split(value, ',')) {
    long long v = 0;
    if (!parseInteger(part, 1, kMaxPixelClockMhz, &v)) {
      *why = "pixel clock '" + trim(part) + "' is not a whole number from 1 to 1000 (MHz)";
      return false;
    }
    // Comparing with the previous kept value refuses both descending and repeated clocks: "5, 10,
    // 10" fails at the second 10.
    if (!clocks.empty() && static_cast<uint32_t>(v) <= clocks.back()) {
      *why = "pixel clocks must be given in ascending order without repeats";
      return false;
    }
    clocks.push_back(static_cast<uint32_t>(v));
  }
  // Counted only after parsing, so 33 valid ascending values are still refused.
  if (clocks.size() > kMaxPixelClocks) {
    *why = "more than 32 pixel clocks";
    return false;
  }
  *out = clocks;
  return true;
}

// Reads "id:width:height:name; ..." (the name may hold any text but ';').
bool parseFormats(const std::string &value, std::vector<ImageFormat> *out, std::string *why) {
  std::vector<ImageFormat> formats;
  for (const std::string &entryText : split(value, ';')) {
    std::string entry = trim(entryText);
    // Only empty entries are skipped, so a value of spaces and ';' alone yields no formats and
    // succeeds.
    if (entry.empty()) continue;  // allows a trailing ';'
    std::vector<std::string> fields;
    size_t pos = 0;
    // Only the first three colons split fields, so the name keeps later colons: "1:640:480:VGA:
    // low" gives the name "VGA: low". Fewer than three colons is refused.
    for (int i = 0; i < 3; ++i) {
      size_t colon = entry.find(':', pos);
      if (colon == std::string::npos) {
        *why = "image format '" + entry + "' is not id:width:height:name";
        return false;
      }
      fields.push_back(entry.substr(pos, colon - pos));
      pos = colon + 1;
    }
    fields.push_back(entry.substr(pos));
    ImageFormat f;
    long long id = 0, w = 0, h = 0;
    // Only the range is checked here; repeated ids, also across format lines, are found in
    // finishCamera.
    if (!parseInteger(fields[0], 1, 0x7FFFFFFF, &id)) {
      *why = "image format '" + entry + "': the id must be a whole number above 0";
      return false;
    }
    if (!parseInteger(fields[1], 1, kMaxSensorSide, &w) ||
        !parseInteger(fields[2], 1, kMaxSensorSide, &h)) {
      *why = "image format '" + entry + "': width and height must be from 1 to 8192";
      return false;
    }
    f.id = static_cast<int32_t>(id);
    f.width = static_cast<int32_t>(w);
    f.height = static_cast<int32_t>(h);
    f.name = trim(fields[3]);
    if (f.name.empty() || f.name.size() > kMaxFormatName) {
      *why = "image format " + std::to_string(f.id) + ": the name must have 1 to 63 characters";
      return false;
    }
    formats.push_back(f);
  }
  *out = std::move(formats);
  return true;
}

void appendFormats(const std::vector<ImageFormat> &more, std::vector<ImageFormat> *formats) {
  formats->insert(formats->end(), more.begin(), more.end());
}

// Applies one key of a camera section. Returns false with *why set for a bad
// key or value.
bool applyKey(SectionState *s, const std::string &key, const std::string &rawValue,
              std::string *why) {
  CameraModel &c = s->camera;
  // Quotes are removed before every check, so model = "VX 1" and model = VX 1 store the same text.
  const std::string value = unquote(rawValue);
  auto text = [&](size_t maxLen, std::string *field) {
    if (value.empty() || value.size() > maxLen || !isPrintableText(value)) {
      *why = key + " must have 1 to " + std::to_string(maxLen) + " printable characters";
      return false;
    }
    *field = value;
    return true;
  };
  auto integer = [&](long long lo, long long hi, long long *v) {
    if (!parseInteger(value, lo, hi, v)) {
      *why = key + " = '" + value + "' is not a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi);
      return false;
    }
    return true;
  };
  auto flag = [&](bool *field) {
    if (!parseBool(value, field)) {
      *why = key + " = '" + value + "' is not true or false";
      return false;
    }
    return true;
  };
  long long v = 0;

  // "format" may be given on several lines, each adding formats; every other
  // key at most once.
  if (key != "format" && key != "formats" && s->keys.count(key)) {
    *why = "key '" + key + "' is given twice";
    return false;
  }
  // Recorded before the value is checked; a refused value sets the error and stops the read, so a
  // bad value never reaches finishCamera as given.
  s->keys.insert(key);

  if (key == "model") return text(kMaxModel, &c.model);
  if (key == "full_model") return text(kMaxFullModel, &c.fullModel);
  if (key == "sensor_model") return text(kMaxSensorModel, &c.sensorModel);
  if (key == "serial") {
    if (!text(kMaxSerial, &c.serial)) return false;
    for (char ch : c.serial) {
      if (!isAsciiAlnum(ch) && ch != '-' && ch != '_') {
        *why = "serial may hold only letters, digits, '-' and '_'";
        return false;
      }
    }
    return true;
  }
  if (key == "device_id") {
    // Takes the whole range here; whether the id fits the interface is decided in finishCamera,
    // since interface may come on a later line.
    if (!integer(kFirstUsbDeviceId, kLastEthernetDeviceId, &v)) return false;
    c.deviceId = static_cast<uint32_t>(v);
    return true;
  }
  if (key == "camera_id") {
    if (!integer(1, 254, &v)) return false;
    c.cameraId = static_cast<uint32_t>(v);
    return true;
  }
  if (key == "sensor_id") {
    if (!integer(0, 0xFFFF, &v)) return false;
    c.sensorId = static_cast<uint16_t>(v);
    return true;
  }
  if (key == "interface") {
    // Compared after unquoting and case-sensitively, so "USB" is refused.
    if (value == "usb") {
      c.ethernet = false;
    } else if (value == "ethernet") {
      c.ethernet = true;
    } else {
      *why = "interface = '" + value + "' is not usb or ethernet";
      return false;
    }
    s->interfaceGiven = true;
    return true;
  }
  if (key == "color") return flag(&c.color);
  if (key == "width") {
    if (!integer(1, kMaxSensorSide, &v)) return false;
    c.maxWidth = static_cast<int32_t>(v);
    return true;
  }
  if (key == "height") {
    if (!integer(1, kMaxSensorSide, &v)) return false;
    c.maxHeight = static_cast<int32_t>(v);
    return true;
  }
  if (key == "pixel_clocks") return parsePixelClocks(value, &c.pixelClocks, why);
  if (key == "default_pixel_clock") {
    if (!integer(1, kMaxPixelClockMhz, &v)) return false;
    c.defaultPixelClock = static_cast<uint32_t>(v);
    return true;
  }
  // Each line appends to the formats already given, in file order; the count and ids are checked
  // in finishCamera.
  if (key == "formats" || key == "format") {
    std::vector<ImageFormat> more;
    if (!parseFormats(value, &more, why)) return false;
    appendFormats(more, &c.formats);
    return true;
  }
  if (key == "arbitrary_aoi") return flag(&c.arbitraryAoi);
  if (key == "binning" || key == "subsampling") {
    if (!integer(0, 0xFFFF, &v)) return false;
    // 0x4000, for example, lies within 0 to 0xFFFF but outside kAllFactorBits and is refused.
    if ((v & ~static_cast<long long>(kAllFactorBits)) != 0) {
      *why = key + " = '" + value + "' holds bits outside the factor bits 0x3FFF";
      return false;
    }
    (key == "binning" ? c.supportedBinning : c.supportedSubsampling) = static_cast<int32_t>(v);
    return true;
  }
  if (key == "master_gain") return flag(&c.hasMasterGain);
  if (key == "color_gains") {
    s->colorGainsGiven = true;
    return flag(&c.hasColorGains);
  }
  if (key == "sequencer") return flag(&c.sequencerSupported);
  if (key == "sequencer_sets") {
    if (!integer(1, kMaxSequencerSets, &v)) return false;
    c.sequencerSets = static_cast<int32_t>(v);
    s->sequencerSetsGiven = true;
    return true;
  }
  if (key == "sequencer_trigger_sources") {
    // Checked only as a number from 1 to the three masks combined.
    if (!integer(1, kAllSequencerTriggerSources, &v)) return false;
    c.sequencerTriggerSources = static_cast<int32_t>(v);
    s->triggerSourcesGiven = true;
    return true;
  }
  if (key == "memory_mode") return flag(&c.memoryMode);
  if (key == "starter_firmware") return flag(&c.needsStarterFirmware);
  if (key == "firmware_upload_ms") {
    if (!integer(0, kMaxFirmwareUploadMs, &v)) return false;
    c.firmwareUploadMs = static_cast<int32_t>(v);
    return true;
  }
  if (key == "min_exposure_ms") {
    double d = 0;
    // Fixed notation only, so an exponent form such as 1e-3 is refused.
    if (!parseDouble(value, 0.001, 1000.0, &d)) {
      *why = "min_exposure_ms = '" + value + "' is not a number from 0.001 to 1000";
      return false;
    }
    c.minExposureMs = d;
    return true;
  }
  // An unknown key is taken out of keys again, so the set holds only keys this function knows.
  s->keys.erase(key);
  *why = "unknown key '" + key + "'";
  return false;
}

int iniHandler(void *user, const char *section, const char *name, const char *value) {
  ParseState *st = static_cast<ParseState *>(user);
  // After an error, each further key is refused; readLine also stops handing out lines.
  if (!st->error.empty()) return 0;
  // readLine registers each section before inih sees its header, so every section inih names is in
  // the index; only keys before the first header, which inih reports with an empty section name,
  // miss it.
  auto it = st->sectionIndex.find(section ? section : "");
  if (it == st->sectionIndex.end()) {
    // A key before the first section header.
    st->fail(st->currentLine,
             std::string("key '") + (name ? name : "") + "' outside a [camera.NAME] section");
    return 0;
  }
  SectionState &s = st->sections[it->second];
  std::string why;
  if (!applyKey(&s, name ? name : "", value ? value : "", &why)) {
    st->fail(st->currentLine, "[" + s.name + "] " + why);
    return 0;
  }
  return 1;
}

// inih's line reader over ParseState::lines; tracks sections on the way.
char *readLine(char *str, int num, void *stream) {
  ParseState *st = static_cast<ParseState *>(stream);
  if (!st->error.empty() || st->nextLine >= st->lines.size()) return nullptr;
  const std::string &line = st->lines[st->nextLine++];
  // 1-based: after lines[0] is handed out, currentLine is 1.
  st->currentLine = static_cast<int>(st->nextLine);
  // inih's line buffer holds the line, its newline and a terminating zero.
  if (num < 3 || line.size() + 2 > static_cast<size_t>(num)) {
    st->fail(st->currentLine,
             "line longer than " + std::to_string(std::max(0, num - 2)) + " characters");
    return nullptr;
  }
  // inih goes on after a malformed line and reports it only at the end;
  // catching it here keeps the first problem of the file the one reported.
  const std::string t = trim(line);
  // A line starting with a space or tab may continue the previous value in inih, so it skips the
  // key-value check below.
  const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
  if (t.empty() || t[0] == ';' || t[0] == '#') {
    // blank or comment
  } else if (t[0] == '[') {
    // The name is what lies between '[' and the first ']'; text after ']' is not checked here.
    const size_t close = t.find(']');
    if (close == std::string::npos) {
      st->fail(st->currentLine, "section header without ']'");
      return nullptr;
    }
    {
      std::string name = t.substr(1, close - 1);
      if (!validSectionName(name)) {
        st->fail(st->currentLine, "unknown section [" + name +
                                      "] (expected [camera.NAME], NAME of letters, "
                                      "digits, '-' or '_')");
        return nullptr;
      }
      // Sections are registered here, not in iniHandler, so a section with no keys, which inih
      // never reports, still becomes a camera and then fails finishCamera for missing keys, and a
      // repeated header is caught.
      if (st->sectionIndex.count(name)) {
        st->fail(st->currentLine, "section [" + name + "] appears twice");
        return nullptr;
      }
      SectionState s;
      s.name = name;
      s.firstLine = st->currentLine;
      st->sectionIndex[name] = st->sections.size();
      st->sections.push_back(std::move(s));
    }
  } else if (!continuation && t.find('=') == std::string::npos &&
             t.find(':') == std::string::npos) {
    st->fail(st->currentLine,
             "not a valid INI line (expected [section], key = value or a comment)");
    return nullptr;
  }
  // The lines were split on '\n', so the newline is put back before the zero; the length check
  // above left room for both. Each nullptr return above ends inih's reading as at end of file.
  std::memcpy(str, line.c_str(), line.size());
  str[line.size()] = '\n';
  str[line.size() + 1] = '\0';
  return str;
}

// Checks one finished camera section and fills in what follows from it.
bool finishCamera(SectionState *s, std::string *why) {
  CameraModel &c = s->camera;
  // Only these five are required; the other fields keep CameraModel's values or get the defaults
  // below.
  for (const char *required : {"model", "serial", "device_id", "width", "height"}) {
    if (!s->keys.count(required)) {
      *why = std::string("key '") + required + "' is missing";
      return false;
    }
  }
  // Ids above 1000 are Ethernet. Without an interface key the id decides; with one they must
  // agree, so interface = usb with device_id 1500 is refused.
  const bool ethernetId = c.deviceId > kLastUsbDeviceId;
  if (!s->interfaceGiven) {
    c.ethernet = ethernetId;
  } else if (c.ethernet != ethernetId) {
    *why = "device_id " + std::to_string(c.deviceId) +
           (c.ethernet ? " is not an Ethernet device id (1001 to 32767)"
                       : " is not a USB device id (1 to 1000)");
    return false;
  }
  if (!s->keys.count("full_model")) c.fullModel = c.model;
  if (!s->keys.count("sensor_model")) c.sensorModel = c.color ? "VXS-GENERIC-C" : "VXS-GENERIC-M";
  // Without a color_gains key the colour gains follow color; color_gains = true on a monochrome
  // sensor is refused next.
  if (!s->colorGainsGiven) c.hasColorGains = c.color;
  if (c.hasColorGains && !c.color) {
    *why = "color_gains needs a colour sensor (color = true)";
    return false;
  }
  // Without pixel_clocks the list is 5, 10, 20, 30 MHz. Without default_pixel_clock the last
  // entry, the highest as the list is ascending, is used: 10, 20 gives 20.
  if (c.pixelClocks.empty()) c.pixelClocks = {5, 10, 20, 30};
  if (!s->keys.count("default_pixel_clock")) {
    c.defaultPixelClock = c.pixelClocks.back();
  } else {
    bool listed = false;
    for (uint32_t pc : c.pixelClocks) listed = listed || pc == c.defaultPixelClock;
    if (!listed) {
      *why = "default_pixel_clock " + std::to_string(c.defaultPixelClock) +
             " is not one of pixel_clocks";
      return false;
    }
  }
  // Checked on the total across all format lines of the section.
  if (c.formats.size() > kMaxFormats) {
    *why = "more than 64 image formats";
    return false;
  }
  // Ids must be unique across all format lines, and each format must fit the sensor, checked here
  // so that width and height may come after the formats.
  std::set<int32_t> formatIds;
  for (const ImageFormat &f : c.formats) {
    if (!formatIds.insert(f.id).second) {
      *why = "image format id " + std::to_string(f.id) + " is used twice";
      return false;
    }
    if (f.width > c.maxWidth || f.height > c.maxHeight) {
      *why = "image format " + std::to_string(f.id) + " (" + std::to_string(f.width) + "x" +
             std::to_string(f.height) + ") is larger than the sensor";
      return false;
    }
  }
  // Without a sequencer the set count is 0, and a given sequencer_sets or
  // sequencer_trigger_sources is refused.
  if (!c.sequencerSupported) {
    if (s->sequencerSetsGiven) {
      *why = "sequencer_sets needs sequencer = true";
      return false;
    }
    if (s->triggerSourcesGiven) {
      *why = "sequencer_trigger_sources needs sequencer = true";
      return false;
    }
    c.sequencerSets = 0;
  }
  // Upload time is only meaningful with starter firmware, so a non-zero value without it is
  // refused.
  if (!c.needsStarterFirmware && c.firmwareUploadMs != 0) {
    *why = "firmware_upload_ms needs starter_firmware = true";
    return false;
  }
  return true;
}

}  // namespace

// Returns the built-in population: a colour USB camera (device id 1), a
// monochrome USB camera (2, the largest sensor) and a colour Ethernet camera
// (1001). Any thread may call it; the result belongs to the caller.
std::vector<CameraModel> defaultPopulation() {
  return {colorUsbCamera(), monoUsbCamera(), colorEthernetCamera()};
}

// Reads a population file. Returns false with one line "PATH[:LINE]: what"
// in *error when the file cannot be read or holds anything unknown or out of
// range; *cameras is only replaced on success. Any thread may call it.
bool loadPopulationFile(const std::string &path, std::vector<CameraModel> *cameras,
                        std::string *error) {
  std::string scratch;
  // A null error is allowed; messages then go into scratch and are dropped.
  if (!error) error = &scratch;
  if (!cameras) {
    *error = path + ": no place for the cameras";
    return false;
  }
  ParseState st;
  st.path = path;

  struct stat info {};
  // stat comes first so a directory or device file is refused with its own message before opening;
  // errno is read right after the failed call.
  if (stat(path.c_str(), &info) != 0) {
    *error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = path + ": not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  std::string content;
  {
    // The whole file is read into memory; its size is checked after reading.
    std::ostringstream os;
    os << in.rdbuf();
    content = os.str();
  }
  if (in.bad()) {
    *error = path + ": cannot be read";
    return false;
  }
  if (content.size() > kMaxFileBytes) {
    *error = path + ": file larger than 1 MiB";
    return false;
  }
  // inih works on zero-terminated lines, so a zero byte would cut a line short unseen.
  if (content.find('\0') != std::string::npos) {
    *error = path + ": not a text file (holds a zero byte)";
    return false;
  }
  // A UTF-8 byte order mark at the start is dropped so it is not read as part of the first line.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);  // UTF-8 mark
  st.lines = split(content, '\n');
  // split leaves an empty last piece when the file ends with a newline; dropping it keeps the line
  // count that of the file. A '\r' from CRLF files stays in each line and is removed by trim in
  // readLine's checks.
  if (!st.lines.empty() && st.lines.back().empty()) st.lines.pop_back();

  // readLine and iniHandler share st: readLine hands out lines, tracks line numbers and registers
  // sections, and iniHandler applies each key to the section inih names.
  int rc = ini_parse_stream(readLine, &st, iniHandler, &st);
  // Errors found by readLine or iniHandler are already in st.error; rc is used only when neither
  // reported one: a positive rc is the line inih could not parse, anything else an error without a
  // line.
  if (st.error.empty() && rc != 0) {
    if (rc > 0) {
      st.fail(rc, "not a valid INI line (expected [section], key = value or a comment)");
    } else {
      st.fail(0, "cannot be parsed");
    }
  }
  if (!st.error.empty()) {
    *error = st.error;
    return false;
  }
  if (st.sections.empty()) {
    *error = path + ": no camera (expected at least one [camera.NAME] section)";
    return false;
  }
  // Counted after the whole file is read, so the message gives the actual number.
  if (st.sections.size() > kMaxCameras) {
    *error = path + ": " + std::to_string(st.sections.size()) + " cameras, at most " +
             std::to_string(kMaxCameras) + " are allowed";
    return false;
  }

  // Device ids and serials must be unique across the file, checked in file order; the message
  // names the earlier section holding the value.
  std::map<uint32_t, std::string> deviceIds;
  std::map<std::string, std::string> serials;
  std::vector<CameraModel> result;
  for (SectionState &s : st.sections) {
    std::string why;
    // finishCamera runs only here, after the whole file is read, so keys may come in any order
    // within a section.
    if (!finishCamera(&s, &why)) {
      *error = path + ":" + std::to_string(s.firstLine) + ": [" + s.name + "] " + why;
      return false;
    }
    auto dev = deviceIds.emplace(s.camera.deviceId, s.name);
    if (!dev.second) {
      *error = path + ":" + std::to_string(s.firstLine) + ": [" + s.name + "] device_id " +
               std::to_string(s.camera.deviceId) + " is already used by [" + dev.first->second +
               "]";
      return false;
    }
    auto ser = serials.emplace(s.camera.serial, s.name);
    if (!ser.second) {
      *error = path + ":" + std::to_string(s.firstLine) + ": [" + s.name + "] serial " +
               s.camera.serial + " is already used by [" + ser.first->second + "]";
      return false;
    }
    result.push_back(s.camera);
  }
  *cameras = std::move(result);
  return true;
}

}  // namespace vexo_sim
