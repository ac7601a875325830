// sequence_file.cpp - writes and reads the simulated camera's sequence file
// (XML, pugixml). Reading validates the whole file into a separate sequence
// before anything is handed back, so a refused file changes nothing.
#include "sequence_file.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include <pugixml.hpp>

#include "vexo_api.h"

namespace vexo_sim {

namespace {

// A sequence file is a few kilobytes; anything far larger is not one.
constexpr std::streamoff kMaxFileBytes = 4 * 1024 * 1024;

// Pairs each sequencer feature bit with its attribute name under <features>. Both the writer and
// the reader walk kFeatureNames, so the two always use the same names in the same order.
struct FeatureName {
  uint32_t id;
  const char *attribute;
};
constexpr FeatureName kFeatureNames[] = {{VEXO_SEQ_FEATURE_EXPOSURE, "exposure"},
                                         {VEXO_SEQ_FEATURE_GAIN, "gain"},
                                         {VEXO_SEQ_FEATURE_AOI_OFFSET_X, "aoi_offset_x"},
                                         {VEXO_SEQ_FEATURE_AOI_OFFSET_Y, "aoi_offset_y"},
                                         {VEXO_SEQ_FEATURE_FLASH, "flash"}};

// std::to_chars with no format or precision gives the shortest text that reads back to the same
// double, so from_chars in Reader::real recovers the value exactly; 20.0 becomes "20". 64
// characters hold any double in this form.
std::string formatDouble(double value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

void setInt(pugi::xml_node node, const char *name, int32_t value) {
  node.append_attribute(name) = std::to_string(value).c_str();
}

// Why a file is refused; the result code follows from it.
enum class Fault { none, damaged, foreignModel, outOfRange };

// The trailing return covers a value outside the four enumerators, which the switch does not
// reach.
int32_t resultFor(Fault fault) {
  switch (fault) {
    case Fault::none:
      return VEXO_SUCCESS;
    case Fault::damaged:
      return VEXO_FILE_READ_OPEN_ERROR;
    case Fault::foreignModel:
      return VEXO_INVALID_CAMERA_TYPE;
    case Fault::outOfRange:
      return VEXO_INVALID_PARAMETER;
  }
  return VEXO_INVALID_PARAMETER;
}

// The reading side: strict parsing of every number (the whole text, no
// blanks, no trailing characters), remembering the first fault.
class Reader {
 public:
  // setCount_ bounds both the set numbers and each path's next set. The limits are copied, so the
  // caller's structure need not outlive the reader.
  Reader(int32_t setCount, const SequencerLimits &limits, int32_t triggerSourceMask)
      : setCount_(setCount), limits_(limits), triggerSourceMask_(triggerSourceMask) {}

  Fault fault() const { return fault_; }
  // Only the first fault is kept, so the result code names the earliest problem. A gain above
  // gainMax followed by a missing attribute still reports VEXO_INVALID_PARAMETER.
  void fail(Fault fault) {
    if (fault_ == Fault::none) fault_ = fault;
  }
  bool ok() const { return fault_ == Fault::none; }

  // from_chars takes no leading blanks or '+'. The end check refuses trailing text such as "12x",
  // and text == end refuses an empty value. A number beyond int32_t gives result_out_of_range,
  // which is counted as damage rather than as a range fault.
  int32_t integer(const char *text) {
    int32_t value = 0;
    const char *end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value);
    if (result.ec != std::errc() || result.ptr != end || text == end) fail(Fault::damaged);
    return value;
  }

  // from_chars parses "inf" and "nan", so isfinite is what refuses them. Otherwise the rules match
  // integer().
  double real(const char *text) {
    double value = 0.0;
    const char *end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value);
    if (result.ec != std::errc() || result.ptr != end || text == end || !std::isfinite(value))
      fail(Fault::damaged);
    return value;
  }

  // The integer in attribute `name`, which must exist, within [low, high].
  int32_t attribute(pugi::xml_node node, const char *name, int32_t low, int32_t high) {
    // A missing attribute is damage and yields 0. The range test runs only while no fault is
    // recorded, so a number that failed to parse is never also judged against the range.
    pugi::xml_attribute attr = node.attribute(name);
    if (!attr) {
      fail(Fault::damaged);
      return 0;
    }
    int32_t value = integer(attr.value());
    if (ok() && (value < low || value > high)) fail(Fault::outOfRange);
    return value;
  }

  // A set's values: all four value elements present, or none (an unstored set).
  void values(pugi::xml_node set, SequencerSet *out) {
    pugi::xml_node exposure = set.child("exposure"), gain = set.child("gain"),
                   aoi = set.child("aoi_offset"), flash = set.child("flash");
    // `!!` turns each node into 0 or 1. With one to three of the four elements present, the set is
    // damaged.
    const int present = !!exposure + !!gain + !!aoi + !!flash;
    if (present == 0) return;
    if (present != 4) {
      fail(Fault::damaged);
      return;
    }
    SequencerSetValues &v = out->values;
    pugi::xml_attribute ms = exposure.attribute("ms");
    // If "ms" is missing, damage is already recorded here, and real() cannot replace it.
    if (!ms) fail(Fault::damaged);
    v.exposureMs = real(ms.value());
    if (ok() && (v.exposureMs < limits_.exposureMinMs || v.exposureMs > limits_.exposureMaxMs))
      fail(Fault::outOfRange);
    const char *gainNames[] = {"master", "red", "green", "blue"};
    // Index 0 is master, then red, green and blue. This matches the order writeSequenceFile uses.
    for (int i = 0; i < 4; ++i)
      v.gain[i] = attribute(gain, gainNames[i], limits_.gainMin, limits_.gainMax);
    v.aoiX = attribute(aoi, "x", 0, limits_.aoiXMax);
    v.aoiY = attribute(aoi, "y", 0, limits_.aoiYMax);
    v.flashMode = attribute(flash, "mode", 0, limits_.flashModeMax);
    v.flashDuration =
        attribute(flash, "duration", limits_.flashDurationMin, limits_.flashDurationMax);
    v.flashDelay = attribute(flash, "delay", limits_.flashDelayMin, limits_.flashDelayMax);
    // Set only after every value element was read. On any fault the whole sequence is dropped, so
    // a half-read set never reaches the caller.
    out->stored = true;
  }

  void path(pugi::xml_node set, SequencerSet *out) {
    pugi::xml_node node = set.child("path");
    if (!node) {
      fail(Fault::damaged);
      return;
    }
    // next must name an existing set. trigger_source only has to be at least OFF here; the mask
    // test below refuses any source the camera does not offer.
    out->path.nextSet = attribute(node, "next", 0, setCount_ - 1);
    out->path.triggerSource =
        attribute(node, "trigger_source", VEXO_SEQ_TRIGGER_SOURCE_OFF, INT32_MAX);
    if (ok() && !triggerSourceAccepted(out->path.triggerSource, triggerSourceMask_))
      fail(Fault::outOfRange);
  }

  // The format attribute must be exactly the text "1", so "01" counts as damage. The model is
  // compared only once the root element is known to be well formed.
  void document(const pugi::xml_document &doc, const std::string &model,
                SequencerSequence *sequence) {
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "vexo_sequence") != 0 ||
        std::strcmp(root.attribute("format").value(), "1") != 0 || !root.attribute("model")) {
      fail(Fault::damaged);
      return;
    }
    if (model != root.attribute("model").value()) {
      fail(Fault::foreignModel);
      return;
    }
    pugi::xml_node start = root.child("start_set");
    // A missing <start_set> records damage first, so the integer() call below adds nothing.
    if (!start) fail(Fault::damaged);
    sequence->startSet = integer(start.text().get());
    if (ok() && (sequence->startSet < 0 || sequence->startSet >= setCount_))
      fail(Fault::outOfRange);

    pugi::xml_node features = root.child("features");
    if (!features) fail(Fault::damaged);
    // Each of the five feature attributes must exist and be 0 or 1. Each 1 ORs that feature's bit
    // into the sequence.
    for (const FeatureName &feature : kFeatureNames)
      if (attribute(features, feature.attribute, 0, 1) == 1)
        sequence->enabledFeatures |= feature.id;

    std::set<int32_t> seen;
    // Text and comment nodes are skipped. <start_set> and <features> may appear anywhere among the
    // sets, and any other element name is damage.
    for (pugi::xml_node child : root.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string name = child.name();
      if (name == "start_set" || name == "features") continue;
      if (name != "set") {
        fail(Fault::damaged);
        continue;
      }
      int32_t number = attribute(child, "number", 0, setCount_ - 1);
      // Returning before indexing keeps an unparsable or out-of-range number from indexing sets
      // out of bounds.
      if (!ok()) return;
      // A set number that appears twice is refused as a range fault.
      if (!seen.insert(number).second) fail(Fault::outOfRange);
      // sets must already hold setCount entries. readSequenceFile resizes it before calling
      // document().
      SequencerSet &set = sequence->sets[number];
      values(child, &set);
      path(child, &set);
      if (!ok()) return;
    }
  }

 private:
  const int32_t setCount_;
  const SequencerLimits limits_;
  const int32_t triggerSourceMask_;
  Fault fault_ = Fault::none;
};

// The whole file, or false when it cannot be read or is far too large.
bool readWholeFile(const std::string &path, std::vector<char> *content) {
  // The file is measured by seeking to its end. Anything over kMaxFileBytes is refused before any
  // of it is read.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length < 0 || length > kMaxFileBytes) return false;
  in.seekg(0, std::ios::beg);
  content->resize(static_cast<size_t>(length));
  if (length > 0 && !in.read(content->data(), length)) return false;
  return true;
}

}  // namespace

int32_t writeSequenceFile(const std::string &path, const std::string &model,
                          int32_t triggerSourceMask, const SequencerSequence &sequence) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("vexo_sequence");
  setInt(root, "format", kSequenceFileFormat);
  root.append_attribute("model") = model.c_str();
  root.append_child("start_set").text() = std::to_string(sequence.startSet).c_str();
  pugi::xml_node features = root.append_child("features");
  for (const FeatureName &feature : kFeatureNames)
    setInt(features, feature.attribute, (sequence.enabledFeatures & feature.id) ? 1 : 0);

  // A set is omitted when it has no stored values and still has the reset path. readSequenceFile
  // fills omitted sets with resetPath(triggerSourceMask), so the sequence reads back the same.
  const SequencerPath unchangedPath = resetPath(triggerSourceMask);
  for (size_t number = 0; number < sequence.sets.size(); ++number) {
    const SequencerSet &set = sequence.sets[number];
    if (!set.stored && set.path.nextSet == unchangedPath.nextSet &&
        set.path.triggerSource == unchangedPath.triggerSource)
      continue;
    pugi::xml_node node = root.append_child("set");
    setInt(node, "number", static_cast<int32_t>(number));
    // Values are written all together or not at all, which matches Reader::values' all-or-none
    // rule.
    if (set.stored) {
      const SequencerSetValues &v = set.values;
      node.append_child("exposure").append_attribute("ms") = formatDouble(v.exposureMs).c_str();
      pugi::xml_node gain = node.append_child("gain");
      setInt(gain, "master", v.gain[0]);
      setInt(gain, "red", v.gain[1]);
      setInt(gain, "green", v.gain[2]);
      setInt(gain, "blue", v.gain[3]);
      pugi::xml_node aoi = node.append_child("aoi_offset");
      setInt(aoi, "x", v.aoiX);
      setInt(aoi, "y", v.aoiY);
      pugi::xml_node flash = node.append_child("flash");
      setInt(flash, "mode", v.flashMode);
      setInt(flash, "duration", v.flashDuration);
      setInt(flash, "delay", v.flashDelay);
    }
    pugi::xml_node pathNode = node.append_child("path");
    setInt(pathNode, "next", set.path.nextSet);
    setInt(pathNode, "trigger_source", set.path.triggerSource);
  }

  // The document is saved next to the target and renamed over it, so the target is never partly
  // written. On failure the temporary file is removed.
  const std::string temporary = path + ".part";
  if (!doc.save_file(temporary.c_str(), "  ", pugi::format_default, pugi::encoding_utf8)) {
    unlink(temporary.c_str());
    return VEXO_FILE_WRITE_OPEN_ERROR;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return VEXO_FILE_WRITE_OPEN_ERROR;
  }
  return VEXO_SUCCESS;
}

int32_t readSequenceFile(const std::string &path, const std::string &model, int32_t setCount,
                         const SequencerLimits &limits, int32_t triggerSourceMask,
                         SequencerSequence *sequence) {
  std::vector<char> content;
  if (!readWholeFile(path, &content)) return VEXO_FILE_READ_OPEN_ERROR;
  pugi::xml_document doc;
  // parse_default leaves document type declarations out and expands no
  // entities beyond the five predefined ones and character references.
  if (!doc.load_buffer(content.data(), content.size(), pugi::parse_default, pugi::encoding_auto))
    return VEXO_FILE_READ_OPEN_ERROR;

  // Every set starts unstored with the reset path, so sets the file does not name keep those
  // defaults. Only after the reader reports no fault is *sequence replaced.
  SequencerSequence loaded;
  loaded.sets.resize(static_cast<size_t>(setCount),
                     SequencerSet{false, {}, resetPath(triggerSourceMask)});
  Reader reader(setCount, limits, triggerSourceMask);
  reader.document(doc, model, &loaded);
  if (!reader.ok()) return resultFor(reader.fault());
  *sequence = std::move(loaded);
  return VEXO_SUCCESS;
}

}  // namespace vexo_sim
