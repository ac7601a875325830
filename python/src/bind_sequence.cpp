// bind_sequence.cpp - vexo.Sequence and vexo.SequenceSet: a sequence held
// in Python, read from and written to the XML sequence file, and checked
// against a camera by the rules of `vexo-sequence check`.
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <set>

#include "bindings.h"
#include "sequencefile.h"

namespace vexo_py {

namespace {

// The bound sequenceFileOf enforces on set numbers: 0 to 255.
constexpr int kHighestSetNumber = 255;  // no camera has more sets

// The Python-side values of one set, copied field by field to and from SequenceFileSet; the four
// gain fields correspond to gain[0] to gain[3] there (master, red, green, blue).
struct PySequenceSet {
  // Empty maps to hasValues false in the file, and back.
  std::optional<double> exposureMs;  // none: a set that carries only its path
  int gain = 0, redGain = 0, greenGain = 0, blueGain = 0;
  int aoiX = 0, aoiY = 0;
  int flashMode = 0, flashDurationUs = 0, flashDelayUs = 0;
  int next = 0;
  // Frame end is also the constructor's default, and sequenceOf keeps it when the file gives a
  // negative source.
  int triggerSource = VEXO_SEQ_TRIGGER_SOURCE_FRAME_END;
};

// sets is a plain Python dict: its keys and values are checked only when sequenceFileOf converts
// it (save and check), so anything may be stored until then. The sets getter returns this same
// dict, so seq.sets[0] = ... changes the sequence.
struct PySequence {
  std::string model;
  int startSet = 0;
  // A mask of featureNames() bits; Python sees it as a set of names through featureSet and
  // featureBits.
  unsigned features = 0;
  py::dict sets;
};

// ORs together the bit of each name; an empty set gives 0. For {"exposure", "gain"} the result is
// the exposure bit OR the gain bit.
unsigned featureBits(const std::set<std::string> &names) {
  unsigned bits = 0;
  for (const std::string &name : names) {
    bool known = false;
    for (const FeatureName &feature : featureNames()) {
      if (name != feature.name) continue;
      bits |= feature.bit;
      known = true;
    }
    // The ValueError lists every known feature name, comma-separated, so the caller sees what is
    // accepted.
    if (!known) {
      std::string list;
      for (const FeatureName &feature : featureNames())
        list += std::string(list.empty() ? "" : ", ") + feature.name;
      throw py::value_error("unknown sequencer feature '" + name + "' (features: " + list + ")");
    }
  }
  return bits;
}

// Bits with no name in featureNames() are left out of the returned set, though they stay in the
// stored mask.
std::set<std::string> featureSet(unsigned bits) {
  std::set<std::string> names;
  for (const FeatureName &feature : featureNames())
    if (bits & feature.bit) names.insert(feature.name);
  return names;
}

// Turns a parsed file into a PySequence, making a new SequenceSet object for each set, keyed by
// its int number. It creates Python objects, so it runs with the GIL held.
PySequence sequenceOf(const SequenceFile &file) {
  PySequence sequence;
  sequence.model = file.model.toStdString();
  sequence.startSet = file.startSet;
  sequence.features = file.features;
  for (auto entry = file.sets.cbegin(); entry != file.sets.cend(); ++entry) {
    const SequenceFileSet &in = entry.value();
    auto set = std::make_unique<PySequenceSet>();
    // A set without values keeps exposureMs empty; its other fields are still copied.
    if (in.hasValues) set->exposureMs = in.exposureMs;
    set->gain = in.gain[0];
    set->redGain = in.gain[1];
    set->greenGain = in.gain[2];
    set->blueGain = in.gain[3];
    set->aoiX = in.aoiX;
    set->aoiY = in.aoiY;
    set->flashMode = in.flashMode;
    set->flashDurationUs = in.flashDuration;
    set->flashDelayUs = in.flashDelay;
    set->next = in.next;
    // A negative source is not copied, so the set keeps the frame-end default.
    if (in.triggerSource >= 0) set->triggerSource = in.triggerSource;
    sequence.sets[py::int_(entry.key())] = py::cast(std::move(set));
  }
  return sequence;
}

// Goes through the path's narrow std::string form.
QString qtPath(const std::filesystem::path &path) {
  return QString::fromStdString(path.string());
}

}  // namespace

// Converts a Sequence to a SequenceFile, checking on the way the object's type, each key's type
// and range, and each value's type. An empty model takes cameraModel; save passes an empty one, so
// the model stays empty there.
SequenceFile sequenceFileOf(py::handle object, const std::string &cameraModel) {
  if (!py::isinstance<PySequence>(object)) throw py::type_error("expected a vexo.Sequence");
  const PySequence &sequence = object.cast<const PySequence &>();
  SequenceFile file;
  file.model = QString::fromStdString(sequence.model.empty() ? cameraModel : sequence.model);
  file.startSet = sequence.startSet;
  file.features = sequence.features;
  for (const auto &item : sequence.sets) {
    // Keys must be Python ints; bool is an int subclass, so True passes as set 1.
    if (!py::isinstance<py::int_>(item.first))
      throw py::type_error("Sequence.sets: a set number must be an int, not " +
                           std::string(py::str(item.first.get_type().attr("__name__"))));
    const int number = item.first.cast<int>();
    // A key of 256 raises OutOfRangeError for "set number" with the range 0 to 255, step 1.
    if (number < 0 || number > kHighestSetNumber)
      throw outOfRange("set number", number, {0, kHighestSetNumber, 1}, "", VEXO_INVALID_PARAMETER);
    if (!py::isinstance<PySequenceSet>(item.second))
      throw py::type_error("Sequence.sets[" + std::to_string(number) + "] must be a SequenceSet");
    const PySequenceSet &in = item.second.cast<const PySequenceSet &>();
    SequenceFileSet set;
    // An exposure of None is written as hasValues false with exposureMs 0.0.
    set.hasValues = in.exposureMs.has_value();
    set.exposureMs = in.exposureMs.value_or(0.0);
    set.gain[0] = in.gain;
    set.gain[1] = in.redGain;
    set.gain[2] = in.greenGain;
    set.gain[3] = in.blueGain;
    set.aoiX = in.aoiX;
    set.aoiY = in.aoiY;
    set.flashMode = in.flashMode;
    set.flashDuration = in.flashDurationUs;
    set.flashDelay = in.flashDelayUs;
    set.next = in.next;
    set.triggerSource = in.triggerSource;
    file.sets.insert(number, set);
  }
  return file;
}

// Registers SequenceSet and Sequence; a set's exposure_ms and next may be given by position, and
// the other constructor arguments only by keyword.
void bindSequence(py::module_ &m) {
  py::class_<PySequenceSet>(m, "SequenceSet", R"doc(One set of a Sequence: the values the camera
takes for a frame, and the set it goes to next.

exposure_ms: the exposure (None: a set that carries only its path; the
camera keeps its defaults for it). gain, red_gain, green_gain, blue_gain:
library gain values 0 to 100. aoi_offset: the AOI position (x, y).
flash_mode (0 off, 1 low active, 2 high active, 3 constant high, 4 constant
low), flash_duration_us, flash_delay_us. next: the set that follows.
trigger_source: what moves the camera on along the path (0 off, 1 frame end,
2 frame start, 3 exposure end; the camera offers some of them).)doc")
      .def(py::init([](std::optional<double> exposureMs, int next, int gain, int redGain,
                       int greenGain, int blueGain, std::pair<int, int> aoiOffset, int flashMode,
                       int flashDurationUs, int flashDelayUs, int triggerSource) {
             auto set = std::make_unique<PySequenceSet>();
             set->exposureMs = exposureMs;
             set->next = next;
             set->gain = gain;
             set->redGain = redGain;
             set->greenGain = greenGain;
             set->blueGain = blueGain;
             set->aoiX = aoiOffset.first;
             set->aoiY = aoiOffset.second;
             set->flashMode = flashMode;
             set->flashDurationUs = flashDurationUs;
             set->flashDelayUs = flashDelayUs;
             set->triggerSource = triggerSource;
             return set;
           }),
           py::arg("exposure_ms"), py::arg("next"), py::kw_only(), py::arg("gain") = 0,
           py::arg("red_gain") = 0, py::arg("green_gain") = 0, py::arg("blue_gain") = 0,
           py::arg("aoi_offset") = std::pair<int, int>(0, 0), py::arg("flash_mode") = 0,
           py::arg("flash_duration_us") = 0, py::arg("flash_delay_us") = 0,
           py::arg("trigger_source") = int(VEXO_SEQ_TRIGGER_SOURCE_FRAME_END))
      .def_readwrite("exposure_ms", &PySequenceSet::exposureMs)
      .def_readwrite("next", &PySequenceSet::next)
      .def_readwrite("gain", &PySequenceSet::gain)
      .def_readwrite("red_gain", &PySequenceSet::redGain)
      .def_readwrite("green_gain", &PySequenceSet::greenGain)
      .def_readwrite("blue_gain", &PySequenceSet::blueGain)
      .def_property(
          "aoi_offset", [](const PySequenceSet &s) { return std::make_pair(s.aoiX, s.aoiY); },
          [](PySequenceSet &s, std::pair<int, int> offset) {
            // aoi_offset is set as a whole from a pair, so x and y change together.
            s.aoiX = offset.first;
            s.aoiY = offset.second;
          })
      .def_readwrite("flash_mode", &PySequenceSet::flashMode)
      .def_readwrite("flash_duration_us", &PySequenceSet::flashDurationUs)
      .def_readwrite("flash_delay_us", &PySequenceSet::flashDelayUs)
      .def_readwrite("trigger_source", &PySequenceSet::triggerSource)
      .def("__repr__", [](const PySequenceSet &s) {
        // The repr always shows exposure and next, shows gain, offset and flash mode only when
        // non-zero, and never shows the colour gains, flash timings or trigger source. A set with
        // gain 20 and no offset or flash adds only ", gain=20".
        std::string text = "SequenceSet(exposure_ms=" +
                           (s.exposureMs ? formatNumber(*s.exposureMs) : std::string("None")) +
                           ", next=" + std::to_string(s.next);
        if (s.gain) text += ", gain=" + std::to_string(s.gain);
        if (s.aoiX || s.aoiY)
          text += ", aoi_offset=(" + std::to_string(s.aoiX) + ", " + std::to_string(s.aoiY) + ")";
        if (s.flashMode) text += ", flash_mode=" + std::to_string(s.flashMode);
        return text + ")";
      });

  py::class_<PySequence>(m, "Sequence", R"doc(A sequencer sequence: numbered sets, each with
its values and the set that follows, and the start set.

    seq = vexo.Sequence()                  # made for the camera it runs on
    seq.sets[0] = vexo.SequenceSet(exposure_ms=2.0, next=1)
    seq.sets[1] = vexo.SequenceSet(exposure_ms=8.0, next=0, gain=20)
    problems = seq.check(cam)              # [] when the camera can run it
    for frame in cam.run(seq, count=10): print(frame.set, frame.exposure_ms)

`sets` is a dict from set number to SequenceSet. `features` names what the
sets switch ('exposure', 'gain', 'aoi_offset_x', 'aoi_offset_y', 'flash');
values of other features are the camera's own. `model`: the camera model the
sequence is made for ('' : any; run() and check() take the camera's).
Sequence.load() and save() read and write the XML sequence file the editor
and vexo-sequence use.)doc")
      .def(py::init(
               [](const std::string &model, int startSet, const std::set<std::string> &features) {
                 // Unknown feature names raise ValueError from featureBits before the object
                 // exists.
                 auto sequence = std::make_unique<PySequence>();
                 sequence->model = model;
                 sequence->startSet = startSet;
                 sequence->features = featureBits(features);
                 return sequence;
               }),
           py::arg("model") = "", py::arg("start_set") = 0,
           py::arg("features") = std::set<std::string>{"exposure", "gain"})
      .def_readwrite("model", &PySequence::model)
      .def_readwrite("start_set", &PySequence::startSet)
      .def_property(
          "features", [](const PySequence &s) { return featureSet(s.features); },
          [](PySequence &s, const std::set<std::string> &names) {
            // featureBits throws before the assignment, so a bad name leaves the mask as it was.
            s.features = featureBits(names);
          },
          "The features the sets switch, a set of names.")
      .def_property(
          "sets", [](const PySequence &s) { return s.sets; },
          [](PySequence &s, py::dict sets) { s.sets = sets; },
          "The sets: a dict from set number (0 to 255) to SequenceSet.")
      .def_static(
          "load",
          [](const std::filesystem::path &path) {
            // The file is read with the GIL released, so other Python threads run during the disk
            // read; only C++ data is touched here.
            SequenceFileReport report;
            {
              py::gil_scoped_release release;
              report = readSequenceFile(qtPath(path));
            }
            // Any status but Valid becomes a FileError carrying the first problem line (value(0)
            // gives an empty string when there is none), the library's read code and the path,
            // which raise turns into path and filename.
            if (report.status != SequenceFileStatus::Valid) {
              // The code the library gives a file it cannot read or parse.
              Error error(ErrorKind::File,
                          path.string() + ": " + report.problems.value(0).toStdString() +
                              " (code " + std::to_string(VEXO_FILE_READ_OPEN_ERROR) + ")",
                          VEXO_FILE_READ_OPEN_ERROR);
              error.path = path.string();
              throw error;
            }
            // Runs after the GIL is back, because it makes Python objects.
            return sequenceOf(report.file);
          },
          py::arg("path"),
          "Reads a sequence file. Raises FileError (code 51) for a file that cannot be read or "
          "is not a sequence file; a path that is not a ring loads (check() names it).")
      .def(
          "save",
          [](py::object self, const std::filesystem::path &path) {
            // With no camera to fall back on, a sequence without a model cannot be saved; the
            // conversion also checks every set before anything is written.
            const SequenceFile file = sequenceFileOf(self, std::string());
            if (file.model.isEmpty())
              throw py::value_error(
                  "the sequence names no camera model: set Sequence.model (Camera.model) "
                  "before saving");
            // The GIL is released only after all Python values have been copied into file, since
            // writeSequenceFile uses only that C++ data.
            py::gil_scoped_release release;
            writeSequenceFile(file, qtPath(path));
          },
          py::arg("path"),
          "Writes the sequence file (replacing one only when the new one is complete). Raises "
          "FileError (code 50) when it cannot be written.")
      .def(
          "check",
          [](py::object self, py::object cameraObject, int periodMs) {
            // The shared_ptr keeps the CameraCore object alive through the part of the check that
            // runs without the GIL.
            const std::shared_ptr<CameraCore> core = coreOf(cameraObject);
            CameraCore &camera = *core;
            // An empty model takes the camera's, so a sequence without a model is checked as made
            // for this camera.
            const SequenceFile file = sequenceFileOf(self, camera.model());
            // The period is 1 ms to one hour and becomes a frame rate of 1000 / period: the
            // default of 200 ms gives 5 frames per second for the limits.
            if (periodMs < 1 || periodMs > 3600000)
              throw outOfRange("period_ms", periodMs, {1, 3600000, 1}, " ms",
                               VEXO_INVALID_PARAMETER);
            QStringList problems;
            {
              py::gil_scoped_release release;
              const SequenceLimits limits = camera.sequenceLimits(1000.0 / periodMs);
              problems = checkSequence(file, QString::fromStdString(camera.model()), limits);
              // The camera has the last word on a sequence the rules let pass.
              if (problems.isEmpty()) {
                const std::string refusal = camera.sequenceRefusal(file);
                if (!refusal.empty()) problems << QString::fromStdString(refusal);
              }
            }
            // The GIL is held again here, as the release went out of scope, so the lines can
            // become Python strings.
            py::list lines;
            for (const QString &problem : problems) lines.append(problem.toStdString());
            return lines;
          },
          py::arg("camera"), py::arg("period_ms") = 200,
          R"doc(The problems `vexo-sequence check` finds with this sequence on `camera`.

Returns a list of lines, each naming the set and the value; empty when the
sequence is valid: made for the camera's model, a path that is a closed ring
from the start set through every set, every value within the camera's ranges
while the sequence runs at one frame per `period_ms`; and the camera takes it
(it is loaded and emptied again; the camera must not be streaming).)doc")
      .def("__repr__", [](const PySequence &s) {
        // A default sequence with two sets shows as <vexo.Sequence model '' start set 0, 2
        // set(s)>.
        return "<vexo.Sequence model '" + s.model + "' start set " + std::to_string(s.startSet) +
               ", " + std::to_string(py::len(s.sets)) + " set(s)>";
      });
}

}  // namespace vexo_py
