// test_sequence_file.cpp - commands 7 and 8: the sequence file written and
// read back, and files that are refused without changing the sequence.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sequence_file.h"
#include "sequencer_test_support.h"

namespace vexo_sim::testing {
namespace {

// Values are compared only where both sides hold stored values. Unstored sets are compared by
// their stored flag and path alone.
void expectSameSequence(const SequencerSequence &a, const SequencerSequence &b) {
  EXPECT_EQ(a.startSet, b.startSet);
  EXPECT_EQ(a.enabledFeatures, b.enabledFeatures);
  // This ASSERT stops the comparison before the loop could index past the shorter list.
  ASSERT_EQ(a.sets.size(), b.sets.size());
  for (size_t i = 0; i < a.sets.size(); ++i) {
    SCOPED_TRACE("set " + std::to_string(i));
    EXPECT_EQ(a.sets[i].stored, b.sets[i].stored);
    if (a.sets[i].stored && b.sets[i].stored) {
      EXPECT_TRUE(a.sets[i].values == b.sets[i].values);
    }
    EXPECT_EQ(a.sets[i].path.nextSet, b.sets[i].path.nextSet);
    EXPECT_EQ(a.sets[i].path.triggerSource, b.sets[i].path.triggerSource);
  }
}

// A sequence of three sets with all kinds of values, start set 4.
void fillSequence(EngineDriver &driver) {
  // The values are compared with ==, so the file must carry every bit of a double that has no
  // short decimal form.
  SequencerSetValues a = cameraValues(0.1 + 0.2, 3);  // not exact in binary
  // Set b sits at or next to the upper limits: exposure just under 2000, offsets at 640 and 512,
  // flash mode 4, and duration at 20000 with delay 0.
  SequencerSetValues b = cameraValues(1999.5, 100);
  b.aoiX = 640;
  b.aoiY = 512;
  b.flashMode = 4;
  b.flashDuration = 20000;
  b.flashDelay = 0;
  // Set c holds the minimum exposure, 0.01 ms, and a master gain of 0.
  SequencerSetValues c = cameraValues(0.01, 0);
  // The sets form the loop 4 → 17 → 31 → 4. Their trigger sources are 2, 3 and 0, so the
  // non-default sources and Off all travel through the file.
  driver.store(4, a, 17, 2);
  driver.store(17, b, 31, 3);
  driver.store(31, c, 4, 0);
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SELECT_SET, 20), VEXO_SUCCESS);
  // Set 20 gets only a path, so the file must also keep the paths of sets that hold no values.
  ASSERT_EQ(driver.setPath(21, 1), VEXO_SUCCESS);  // a path without stored values
  ASSERT_EQ(driver.setInt(VEXO_SEQ_SET_START_SET, 4), VEXO_SUCCESS);
  // Three of the five features are enabled, so the saved mask has both set and clear bits.
  ASSERT_EQ(driver.enable(VEXO_SEQ_FEATURE_EXPOSURE, true), VEXO_SUCCESS);
  ASSERT_EQ(driver.enable(VEXO_SEQ_FEATURE_AOI_OFFSET_Y, true), VEXO_SUCCESS);
  ASSERT_EQ(driver.enable(VEXO_SEQ_FEATURE_FLASH, true), VEXO_SUCCESS);
}

TEST(SequenceFile, SavedSequenceLoadsIntoAResetCameraUnchanged) {
  TemporaryFolder folder;
  EngineDriver original;
  fillSequence(original);
  ASSERT_EQ(original.save(folder.file("sequence.xml")), VEXO_SUCCESS);

  EngineDriver loaded;
  // Set 9 exists only in `loaded`. The equality check after the load shows that nothing of it
  // survives the reset and the load.
  loaded.store(9, cameraValues(7.0), 10);  // replaced entirely by the file
  ASSERT_EQ(loaded.raw(VEXO_SEQ_RESET, nullptr, 0), VEXO_SUCCESS);
  ASSERT_EQ(loaded.load(folder.file("sequence.xml")), VEXO_SUCCESS);
  expectSameSequence(loaded.engine.sequence(), original.engine.sequence());

  // Saving the loaded sequence again gives the same file.
  ASSERT_EQ(loaded.save(folder.file("again.xml")), VEXO_SUCCESS);
  // Comparing the two files byte for byte shows that a load followed by a save reproduces the
  // exact text, not just an equivalent sequence.
  std::ifstream first(folder.file("sequence.xml")), second(folder.file("again.xml"));
  std::stringstream firstText, secondText;
  firstText << first.rdbuf();
  secondText << second.rdbuf();
  EXPECT_EQ(firstText.str(), secondText.str());
}

TEST(SequenceFile, PathsAreUtf16AndBecomeUtf8FileNames) {
  TemporaryFolder folder;
  EngineDriver driver;
  fillSequence(driver);
  // "Säge-🎥.xml": a Latin letter and a character outside the basic plane.
  std::u16string name = utf16(folder.path() + "/S") + u"\u00e4ge-\U0001F3A5.xml";
  ASSERT_EQ(driver.raw(VEXO_SEQ_SAVE_FILE, &name[0], 0), VEXO_SUCCESS);
  // The file must exist under the UTF-8 spelling of the same name.
  EXPECT_TRUE(std::ifstream(folder.path() + "/S\xc3\xa4ge-\xf0\x9f\x8e\xa5.xml").good());

  // A size bounds the path: size in bytes including the terminator works.
  EngineDriver other;
  // name.size() counts code units, including both halves of the surrogate pair. Adding 1 for the
  // terminator and multiplying by 2 bytes per unit gives the exact byte size; for example, a
  // 10-unit name gives 22.
  ASSERT_EQ(other.raw(VEXO_SEQ_LOAD_FILE, &name[0], uint32_t((name.size() + 1) * 2)), VEXO_SUCCESS);
  expectSameSequence(other.engine.sequence(), driver.engine.sequence());

  // A path without a terminator inside its size, and a lone surrogate, are refused.
  EXPECT_EQ(other.raw(VEXO_SEQ_LOAD_FILE, &name[0], uint32_t(name.size() * 2)),
            VEXO_INVALID_PARAMETER);
  // A high surrogate followed by '.' has no low half, so it has no UTF-8 form and the save is
  // refused.
  std::u16string broken = utf16(folder.path() + "/x") + u'\xD800' + u".xml";
  EXPECT_EQ(other.raw(VEXO_SEQ_SAVE_FILE, &broken[0], 0), VEXO_INVALID_PARAMETER);
}

TEST(SequenceFile, UnwritableOrMissingFilesGiveFileErrors) {
  TemporaryFolder folder;
  EngineDriver driver;
  // The expected error shows that saving does not create missing folders.
  EXPECT_EQ(driver.save(folder.file("no/such/folder/s.xml")), VEXO_FILE_WRITE_OPEN_ERROR);
  EXPECT_EQ(driver.load(folder.file("missing.xml")), VEXO_FILE_READ_OPEN_ERROR);
  // A folder opened as a file also counts as a read-open failure.
  EXPECT_EQ(driver.load(folder.path()), VEXO_FILE_READ_OPEN_ERROR);  // a folder
}

// ---------------------------------------------------------------------------
// Refused files: the sequence held before stays exactly as it was.

struct RefusedFile {
  // `name` becomes the gtest case name through CaseName, and `content` is written to the file
  // verbatim.
  const char *name;
  const char *content;
  // This is the result code the load must return for the file.
  int32_t expected;
};

class SequenceFileRefused : public ::testing::TestWithParam<RefusedFile> {};

// kSetTemplate is a complete set 2 with all four value elements and a path back to itself. It is
// used only for the control file.
constexpr const char *kSetTemplate =
    "<set number=\"2\"><exposure ms=\"5\"/><gain master=\"1\" red=\"2\" green=\"3\" blue=\"4\"/>"
    "<aoi_offset x=\"0\" y=\"0\"/><flash mode=\"0\" duration=\"0\" delay=\"0\"/>"
    "<path next=\"2\" trigger_source=\"1\"/></set>";

TEST_P(SequenceFileRefused, LeavesTheSequenceUnchanged) {
  TemporaryFolder folder;
  EngineDriver driver;
  fillSequence(driver);
  // The sequence is copied here so it can be compared once the refused load has run.
  const SequencerSequence before = driver.engine.sequence();

  // The valid frame around the case's content proves the case's own fault.
  {
    std::ofstream out(folder.file("valid.xml"));
    out << "<vexo_sequence format=\"1\" model=\"" << kModel << "\"><start_set>2</start_set>"
        << "<features exposure=\"1\" gain=\"0\" aoi_offset_x=\"0\" aoi_offset_y=\"0\" "
        << "flash=\"0\"/>" << kSetTemplate << "</vexo_sequence>";
  }
  EngineDriver control;
  // The control engine loads a file with the same frame as the bad cases, which shows that the
  // frame itself is accepted.
  ASSERT_EQ(control.load(folder.file("valid.xml")), VEXO_SUCCESS);
  EXPECT_EQ(control.engine.sequence().startSet, 2);

  {
    // Binary mode writes the case's bytes unaltered, so the content is exactly what the case
    // lists.
    std::ofstream out(folder.file("bad.xml"), std::ios::binary);
    out << GetParam().content;
  }
  // `driver` still holds fillSequence's sequence. A refused file must leave every part of it
  // unchanged, not just return the error.
  EXPECT_EQ(driver.load(folder.file("bad.xml")), GetParam().expected);
  expectSameSequence(driver.engine.sequence(), before);
}

// The macros build each file by concatenating adjacent string literals. HEAD names the same model
// as kModel, so only the cases that change the model differ there.
#define HEAD "<vexo_sequence format=\"1\" model=\"UI-1240SE-C\">"
#define START "<start_set>2</start_set>"
#define FEATURES \
  "<features exposure=\"1\" gain=\"0\" aoi_offset_x=\"0\" aoi_offset_y=\"0\" flash=\"0\"/>"
// Each argument must be a string literal. Red, green and blue are fixed at 0.
#define VALUES(exposure, gain, x, y, mode, duration, delay)                                       \
  "<exposure ms=\"" exposure "\"/><gain master=\"" gain                                           \
  "\" red=\"0\" green=\"0\" blue=\"0\"/><aoi_offset x=\"" x "\" y=\"" y "\"/><flash mode=\"" mode \
  "\" duration=\"" duration "\" delay=\"" delay "\"/>"
#define PATH(next, trigger) "<path next=\"" next "\" trigger_source=\"" trigger "\"/>"
#define SET(number, body) "<set number=\"" number "\">" body "</set>"
// GOOD_SET is set 2 with exposure 5 and master gain 1, and a path back to itself on source 1.
#define GOOD_SET SET("2", VALUES("5", "1", "0", "0", "0", "0", "0") PATH("2", "1"))
#define TAIL "</vexo_sequence>"

// Every fault in syntax, structure or number format returns the same read-open error, including an
// empty file. The integer case is above 2147483647, the largest int32_t.
INSTANTIATE_TEST_SUITE_P(
    Damaged, SequenceFileRefused,
    ::testing::Values(
        RefusedFile{"Empty", "", VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"NotXml", "exposure=5\n[set 2]\n", VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"Truncated", HEAD START FEATURES "<set number=\"2\"><exposure ms=\"5",
                    VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"OtherRoot",
                    "<camera_config format=\"1\" model=\"UI-1240SE-C\">" START FEATURES GOOD_SET
                    "</camera_config>",
                    VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{
            "NewerFormat",
            "<vexo_sequence format=\"2\" model=\"UI-1240SE-C\">" START FEATURES GOOD_SET TAIL,
            VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"NoStartSet", HEAD FEATURES GOOD_SET TAIL, VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"NoFeatures", HEAD START GOOD_SET TAIL, VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"SetWithoutPath",
                    HEAD START FEATURES SET("2", VALUES("5", "1", "0", "0", "0", "0", "0")) TAIL,
                    VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"SetWithPartOfItsValues",
                    HEAD START FEATURES SET("2", "<exposure ms=\"5\"/>" PATH("2", "1")) TAIL,
                    VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"UnknownElement", HEAD START FEATURES GOOD_SET "<script/>" TAIL,
                    VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"NumberWithText",
                    HEAD START FEATURES SET("2", VALUES("5ms", "1", "0", "0", "0", "0", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"NumberWithBlank",
                    HEAD START FEATURES SET("2", VALUES("5", " 1", "0", "0", "0", "0", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"NotANumber",
                    HEAD START FEATURES SET("2", VALUES("nan", "1", "0", "0", "0", "0", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_FILE_READ_OPEN_ERROR},
        RefusedFile{"IntegerOverflow",
                    HEAD START FEATURES SET("2", VALUES("5", "1", "0", "0", "0", "99999999999", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_FILE_READ_OPEN_ERROR},
        // An external entity is never fetched or expanded: its reference is
        // no number, so the file is refused.
        RefusedFile{"ExternalEntity",
                    "<?xml version=\"1.0\"?><!DOCTYPE vexo_sequence [<!ENTITY start SYSTEM "
                    "\"file:///etc/hostname\">]>" HEAD
                    "<start_set>&start;</start_set>" FEATURES GOOD_SET TAIL,
                    VEXO_FILE_READ_OPEN_ERROR}),
    CaseName());

// The model must match exactly: a name that only extends the camera's model is refused as well,
// with its own error code.
INSTANTIATE_TEST_SUITE_P(
    ForeignModel, SequenceFileRefused,
    ::testing::Values(
        RefusedFile{
            "OtherModel",
            "<vexo_sequence format=\"1\" model=\"UI-1240SE-M\">" START FEATURES GOOD_SET TAIL,
            VEXO_INVALID_CAMERA_TYPE},
        RefusedFile{
            "ModelWithSuffix",
            "<vexo_sequence format=\"1\" model=\"UI-1240SE-C2\">" START FEATURES GOOD_SET TAIL,
            VEXO_INVALID_CAMERA_TYPE}),
    CaseName());

// Each case lies one step outside the range that the load accepts: gain 0–100, flash mode 0–4,
// set, next and start numbers 0–31, trigger source 0–3 and feature switches 0–1. A set that
// appears twice is refused as well.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, SequenceFileRefused,
    ::testing::Values(
        RefusedFile{"ExposureAboveMaximum",
                    HEAD START FEATURES SET("2", VALUES("2000.5", "1", "0", "0", "0", "0", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"ExposureBelowMinimum",
                    HEAD START FEATURES SET("2", VALUES("0.001", "1", "0", "0", "0", "0", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"GainAbove100",
                    HEAD START FEATURES SET("2", VALUES("5", "101", "0", "0", "0", "0", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"NegativeGain",
                    HEAD START FEATURES SET("2", VALUES("5", "-1", "0", "0", "0", "0", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"OffsetXPastMaximum",
                    HEAD START FEATURES SET("2", VALUES("5", "1", "641", "0", "0", "0", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"OffsetYPastMaximum",
                    HEAD START FEATURES SET("2", VALUES("5", "1", "0", "513", "0", "0", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"FlashModeFive",
                    HEAD START FEATURES SET("2", VALUES("5", "1", "0", "0", "5", "0", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"FlashDurationTooLong",
                    HEAD START FEATURES SET("2", VALUES("5", "1", "0", "0", "1", "20001", "0")
                                                     PATH("2", "1")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"SetNumberPastLast",
                    HEAD START FEATURES SET("32", VALUES("5", "1", "0", "0", "0", "0", "0")
                                                      PATH("2", "1")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"NextSetPastLast",
                    HEAD START FEATURES SET("2", VALUES("5", "1", "0", "0", "0", "0", "0")
                                                     PATH("32", "1")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"TriggerSourcePastList",
                    HEAD START FEATURES SET("2", VALUES("5", "1", "0", "0", "0", "0", "0")
                                                     PATH("2", "4")) TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"StartSetPastLast", HEAD "<start_set>32</start_set>" FEATURES GOOD_SET TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"FeatureSwitchTwo",
                    HEAD START
                    "<features exposure=\"2\" gain=\"0\" aoi_offset_x=\"0\" aoi_offset_y=\"0\" "
                    "flash=\"0\"/>" GOOD_SET TAIL,
                    VEXO_INVALID_PARAMETER},
        RefusedFile{"SetTwice", HEAD START FEATURES GOOD_SET GOOD_SET TAIL,
                    VEXO_INVALID_PARAMETER}),
    CaseName());

// Each value exactly at its limit is accepted, as are a path to set 0 and trigger source 3.
TEST(SequenceFile, ValuesAtTheLimitsAreAccepted) {
  TemporaryFolder folder;
  {
    std::ofstream out(folder.file("edge.xml"));
    out << HEAD START FEATURES SET(
        "31", VALUES("2000", "100", "640", "512", "4", "20000", "20000") PATH("0", "3")) TAIL;
  }
  EngineDriver driver;
  ASSERT_EQ(driver.load(folder.file("edge.xml")), VEXO_SUCCESS);
  const SequencerSet &set = driver.engine.sequence().sets[31];
  EXPECT_TRUE(set.stored);
  EXPECT_EQ(set.values.exposureMs, 2000.0);
  EXPECT_EQ(set.values.aoiY, 512);
  EXPECT_EQ(set.path.triggerSource, 3);
  // Set 2 is left out of the file and comes back unstored, so the loaded file defines the whole
  // sequence.
  EXPECT_FALSE(driver.engine.sequence().sets[2].stored);
}

// A camera whose paths offer only Exposure End: a file naming another source
// is refused like any other bad value and changes nothing; its own sequence
// goes round through a file, and the sets a file leaves out keep a path the
// camera offers.
struct ExposureEndFile {
  const char *name;
  const char *trigger;
  int32_t expected;
};

class ExposureEndCameraFile : public ::testing::TestWithParam<ExposureEndFile> {};

TEST_P(ExposureEndCameraFile, TakesOnlyItsOwnSources) {
  TemporaryFolder folder;
  // This camera offers only the Exposure End source. Set 5 is stored before the load and must
  // vanish whenever the load succeeds.
  EngineDriver driver(kSets, kModel, VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END);
  driver.store(5, cameraValues(12.0), 6, VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END);
  const SequencerSequence before = driver.engine.sequence();
  {
    std::ofstream out(folder.file("file.xml"));
    // The file's only set, 2, leads to set 9 on the source given by the case.
    out << HEAD START FEATURES "<set number=\"2\">" VALUES("5", "1", "0", "0", "0", "0",
                                                           "0") "<path next=\"9\" trigger_source=\""
        << GetParam().trigger << "\"/></set>" TAIL;
  }
  ASSERT_EQ(driver.load(folder.file("file.xml")), GetParam().expected);
  if (GetParam().expected != VEXO_SUCCESS) {
    expectSameSequence(driver.engine.sequence(), before);
    return;
  }
  const SequencerSequence &loaded = driver.engine.sequence();
  EXPECT_EQ(loaded.sets[2].path.nextSet, 9);
  EXPECT_EQ(loaded.sets[2].path.triggerSource, std::stoi(GetParam().trigger));
  // Set 5 is absent from the file, so it comes back unstored, and its path takes Exposure End
  // because that is the lowest source this camera offers.
  EXPECT_FALSE(loaded.sets[5].stored);
  EXPECT_EQ(loaded.sets[5].path.triggerSource, VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END);

  // The loaded sequence is saved and loaded into a second camera with the same mask, which shows
  // that the round trip keeps it.
  ASSERT_EQ(driver.save(folder.file("again.xml")), VEXO_SUCCESS);
  EngineDriver other(kSets, kModel, VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END);
  ASSERT_EQ(other.load(folder.file("again.xml")), VEXO_SUCCESS);
  expectSameSequence(other.engine.sequence(), loaded);
}

// "4" is Exposure End's mask bit, not a source number, so it is refused like the other sources
// this camera does not offer.
INSTANTIATE_TEST_SUITE_P(
    Sources, ExposureEndCameraFile,
    ::testing::Values(ExposureEndFile{"ExposureEnd", "3", VEXO_SUCCESS},
                      ExposureEndFile{"Off", "0", VEXO_SUCCESS},
                      ExposureEndFile{"FrameEnd", "1", VEXO_INVALID_PARAMETER},
                      ExposureEndFile{"FrameStart", "2", VEXO_INVALID_PARAMETER},
                      ExposureEndFile{"MaskBitOfExposureEnd", "4", VEXO_INVALID_PARAMETER}),
    CaseName());

}  // namespace
}  // namespace vexo_sim::testing
