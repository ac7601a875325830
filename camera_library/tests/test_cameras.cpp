// test_cameras.cpp - the cameras the simulator serves and how they open:
// the default population, the camera list and information records, the
// open selectors, the starter firmware, a population file, and the image
// geometry the settings give.
#include <cstring>
#include <fstream>
#include <vector>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

// Adds list reading and population-file helpers to the per-test simulator reset and state
// directory that SimulatorTest provides.
class Cameras : public SimulatorTest {
 protected:
  std::vector<VexoCameraListEntry> cameraList() {
    int32_t count = 0;
    EXPECT_EQ(cl_get_number_of_cameras(&count), VEXO_SUCCESS);
    // The record is sized for count entries and count is written into it before the call, so the
    // library knows how many entries the buffer holds; the entries are copied out as the library
    // left them.
    std::vector<uint8_t> record(VEXO_CAMERA_LIST_SIZE(count));
    auto *list = reinterpret_cast<VexoCameraList *>(record.data());
    list->count = count;
    EXPECT_EQ(cl_get_camera_list(list), VEXO_SUCCESS);
    return std::vector<VexoCameraListEntry>(list->entries, list->entries + list->count);
  }

  // A population file with one camera that needs the starter firmware.
  void useFirmwareCamera(int32_t uploadMs) {
    // Writing the file into the per-test state directory means TearDown removes it along with
    // everything else.
    const std::string path = stateDirectory() + "/population.ini";
    // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
    // before the reset below reads the file. Device 7 needs the starter firmware with the given
    // upload time, and device 8 turns memory mode off.
    std::ofstream(path) << "[camera.fw]\nmodel=VX-FW\nserial=FW0001\ndevice_id=7\nwidth=640\n"
                           "height=480\nstarter_firmware=true\nfirmware_upload_ms="
                        << uploadMs
                        << "\n[camera.plain]\nmodel=VX-PLAIN\nserial=PL0001\n"
                           "device_id=8\nwidth=640\nheight=480\nmemory_mode=false\n";
    // Passing a path replaces the default cameras with the file's two, which the tests then open
    // as devices 7 and 8.
    ASSERT_EQ(control().reset(path.c_str()), VEXO_SUCCESS);
  }
};

TEST_F(Cameras, DefaultPopulationHasThreeCamerasInTheList) {
  const std::vector<VexoCameraListEntry> list = cameraList();
  ASSERT_EQ(list.size(), 3u);
  // List order follows device id: 1, 2, then 1001.
  EXPECT_EQ(list[0].device_id, 1u);
  EXPECT_EQ(list[1].device_id, 2u);
  EXPECT_EQ(list[2].device_id, 1001u);
  for (const VexoCameraListEntry &e : list) {
    EXPECT_EQ(e.in_use, 0u);
    EXPECT_GT(std::strlen(e.serial), 0u);
    EXPECT_GT(std::strlen(e.full_model), 0u);
  }
  const VEXO_HCAM camera = openDevice(2);
  // The list is read again each time because the vector is only a snapshot; opening device 2 marks
  // only its own entry, the second, as in use.
  EXPECT_NE(cameraList()[1].in_use, 0u);
  EXPECT_EQ(cameraList()[0].in_use, 0u);
  ASSERT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  EXPECT_EQ(cameraList()[1].in_use, 0u);
}

// What each default camera is expected to report; the three values are listed in the instantiation
// below.
struct DefaultCamera {
  uint32_t deviceId;
  bool color, sequencer, ethernet;
};

class DefaultCameras : public Cameras, public ::testing::WithParamInterface<DefaultCamera> {};

TEST_P(DefaultCameras, OpenWithoutFirmwareAndDescribeThemselves) {
  const DefaultCamera &c = GetParam();
  const VEXO_HCAM camera = openDevice(c.deviceId);
  uint32_t memoryMode = 0;
  ASSERT_EQ(cl_device_config(camera, VEXO_DEVICE_CONFIG_GET_MEMORY_MODE, &memoryMode, 4),
            VEXO_SUCCESS);
  EXPECT_EQ(memoryMode, 1u);
  int32_t flag = -1;
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_SUPPORTED, &flag, 4), VEXO_SUCCESS);
  EXPECT_EQ(flag, c.sequencer ? 1 : 0);
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_MODE, &flag, 4), VEXO_SUCCESS);
  EXPECT_EQ(flag, 0);
  VexoSensorInfo sensor{};
  ASSERT_EQ(cl_get_sensor_info(camera, &sensor), VEXO_SUCCESS);
  EXPECT_EQ(sensor.color_mode, c.color ? VEXO_SENSOR_COLOR_BAYER : VEXO_SENSOR_COLOR_MONO);
  EXPECT_EQ(sensor.master_gain, 1);
  EXPECT_EQ(sensor.red_gain, c.color ? 1 : 0);
  VexoCameraInfo info{};
  ASSERT_EQ(cl_get_camera_info(camera, &info), VEXO_SUCCESS);
  EXPECT_EQ(info.type, c.ethernet ? VEXO_CAMERA_TYPE_ETH : VEXO_CAMERA_TYPE_USB);
  // The serial is matched against the list entry at the device's position: ids 1 and 2 map to
  // indices 0 and 1, and 1001 maps to index 2.
  EXPECT_EQ(std::string(info.serial),
            std::string(cameraList()[c.deviceId == 1001 ? 2 : c.deviceId - 1].serial));
  // A fresh camera reads out the whole sensor.
  VexoPoint size{};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_SIZE, &size, sizeof(size)), VEXO_SUCCESS);
  EXPECT_EQ(static_cast<uint32_t>(size.x), sensor.max_width);
  EXPECT_EQ(static_cast<uint32_t>(size.y), sensor.max_height);
  // A colour sensor starts in packed BGR8, a monochrome one in Mono8.
  EXPECT_EQ(cl_color_mode(camera, VEXO_GET_CURRENT), c.color ? VEXO_CM_BGR8_PACKED : VEXO_CM_MONO8);
}

// Device 1 is a colour USB camera with a sequencer, device 2 a monochrome one with a sequencer,
// and 1001 a colour Ethernet camera without one.
INSTANTIATE_TEST_SUITE_P(Population, DefaultCameras,
                         ::testing::Values(DefaultCamera{1, true, true, false},
                                           DefaultCamera{2, false, true, false},
                                           DefaultCamera{1001, true, false, true}));

TEST_F(Cameras, FirstFreeSelectorWalksThePopulationUntilAllAreInUse) {
  std::vector<uint32_t> opened;
  for (int i = 0; i < 3; ++i) {
    // The selector is set again on each pass because cl_open_camera overwrites camera with the new
    // handle.
    VEXO_HCAM camera = VEXO_OPEN_FIRST_FREE;
    ASSERT_EQ(cl_open_camera(&camera, nullptr), VEXO_SUCCESS);
    VexoCameraInfo info{};
    ASSERT_EQ(cl_get_camera_info(camera, &info), VEXO_SUCCESS);
    opened.push_back(info.camera_id);
  }
  // Camera ids are handed out 1, 2, 3; all three handles stay open until TearDown, so a fourth
  // open finds no free camera.
  EXPECT_EQ(opened, (std::vector<uint32_t>{1, 2, 3}));
  VEXO_HCAM camera = VEXO_OPEN_FIRST_FREE;
  EXPECT_EQ(cl_open_camera(&camera, nullptr), VEXO_ALL_DEVICES_BUSY);
}

TEST_F(Cameras, CameraIdSelectorOpensThatCamera) {
  VEXO_HCAM camera = 3;  // camera id of the Ethernet camera
  // No selector flag is set, so the value is taken as a camera id; device 3 does not exist in this
  // population.
  ASSERT_EQ(cl_open_camera(&camera, nullptr), VEXO_SUCCESS);
  VexoCameraInfo info{};
  ASSERT_EQ(cl_get_camera_info(camera, &info), VEXO_SUCCESS);
  EXPECT_EQ(info.type, VEXO_CAMERA_TYPE_ETH);
}

TEST_F(Cameras, UnpluggedCameraIsNotListedAndCannotOpen) {
  // Once unplugged, device 2 drops out of the list and cannot be opened by its device id, while an
  // unknown id such as 55 is refused outright.
  ASSERT_EQ(control().unplug(2), VEXO_SUCCESS);
  const std::vector<VexoCameraListEntry> list = cameraList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].device_id, 1001u);
  VEXO_HCAM camera = VEXO_OPEN_BY_DEVICE_ID | 2;
  EXPECT_EQ(cl_open_camera(&camera, nullptr), VEXO_CANT_OPEN_DEVICE);
  EXPECT_EQ(control().unplug(55), VEXO_INVALID_DEVICE_ID);
}

TEST_F(Cameras, StarterFirmwareIsUploadedOnlyWhenAllowed) {
  useFirmwareCamera(12500);
  VEXO_HCAM camera = VEXO_OPEN_FIRST_FREE;
  // The open fails without VEXO_OPEN_ALLOW_FW_UPLOAD, yet it leaves in camera a value that
  // cl_get_duration accepts.
  ASSERT_EQ(cl_open_camera(&camera, nullptr), VEXO_STARTER_FW_UPLOAD_NEEDED);
  // The 25000 preset shows that the call overwrites it with the population's 12500.
  int32_t ms = 25000;
  ASSERT_EQ(cl_get_duration(camera, VEXO_DURATION_FIRMWARE_UPLOAD, &ms), VEXO_SUCCESS);
  EXPECT_EQ(ms, 12500);
  // Adding the allow flag to the value left behind by the failed open lets the second open upload
  // the firmware and succeed.
  camera |= VEXO_OPEN_ALLOW_FW_UPLOAD;
  ASSERT_EQ(cl_open_camera(&camera, nullptr), VEXO_SUCCESS);
  VexoCameraInfo info{};
  ASSERT_EQ(cl_get_camera_info(camera, &info), VEXO_SUCCESS);
  EXPECT_STREQ(info.serial, "FW0001");
  ASSERT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  // The camera keeps its firmware until it is pulled out.
  camera = VEXO_OPEN_BY_DEVICE_ID | 7;
  ASSERT_EQ(cl_open_camera(&camera, nullptr), VEXO_SUCCESS);
  ASSERT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  // An unplug followed by a plug is a power cycle; the uploaded firmware is lost, so the next open
  // needs the upload again.
  ASSERT_EQ(control().unplug(7), VEXO_SUCCESS);
  ASSERT_EQ(control().plug(7), VEXO_SUCCESS);
  camera = VEXO_OPEN_BY_DEVICE_ID | 7;
  EXPECT_EQ(cl_open_camera(&camera, nullptr), VEXO_STARTER_FW_UPLOAD_NEEDED);
}

// An upload time of 0 counts as not reported; the return code is ignored here, and only the
// untouched 25000 is checked.
TEST_F(Cameras, UploadTimeNotReportedLeavesTheDurationAlone) {
  useFirmwareCamera(0);
  VEXO_HCAM camera = VEXO_OPEN_FIRST_FREE;
  ASSERT_EQ(cl_open_camera(&camera, nullptr), VEXO_STARTER_FW_UPLOAD_NEEDED);
  int32_t ms = 25000;
  cl_get_duration(camera, VEXO_DURATION_FIRMWARE_UPLOAD, &ms);
  EXPECT_EQ(ms, 25000);
}

TEST_F(Cameras, MemoryModeComesFromThePopulation) {
  useFirmwareCamera(0);
  const VEXO_HCAM camera = openDevice(8);
  // The preset of 1 makes the check fail if the call leaves the value unwritten.
  uint32_t memoryMode = 1;
  ASSERT_EQ(cl_device_config(camera, VEXO_DEVICE_CONFIG_GET_MEMORY_MODE, &memoryMode, 4),
            VEXO_SUCCESS);
  EXPECT_EQ(memoryMode, 0u);
}

TEST_F(Cameras, BinningAndSubsamplingDivideTheImage) {
  const VEXO_HCAM camera = openDevice(1);  // 1280 x 1024, 2x and 4x both ways
  EXPECT_EQ(cl_binning(camera, VEXO_GET_SUPPORTED),
            VEXO_FACTOR_H2X | VEXO_FACTOR_V2X | VEXO_FACTOR_H4X | VEXO_FACTOR_V4X);
  ASSERT_EQ(cl_binning(camera, VEXO_FACTOR_H2X | VEXO_FACTOR_V2X), VEXO_SUCCESS);
  ASSERT_EQ(cl_subsampling(camera, VEXO_FACTOR_V2X), VEXO_SUCCESS);
  // The binning query reports binning alone, without the subsampling set just before.
  EXPECT_EQ(cl_binning(camera, VEXO_GET_CURRENT), VEXO_FACTOR_H2X | VEXO_FACTOR_V2X);
  VexoPoint size{}, maximum{};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_SIZE, &size, sizeof(size)), VEXO_SUCCESS);
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_SIZE_MAX, &maximum, sizeof(maximum)), VEXO_SUCCESS);
  // 1280 / 2 binning gives 640 wide; 1024 / 2 binning / 2 vertical subsampling gives 256 high. The
  // maximum AOI shrinks in the same way.
  EXPECT_EQ(size.x, 640);
  EXPECT_EQ(size.y, 256);
  EXPECT_EQ(maximum.x, 640);
  EXPECT_EQ(maximum.y, 256);
}

TEST_F(Cameras, ImageFormatsSetTheAoiSize) {
  const VEXO_HCAM camera = openDevice(1);
  uint32_t count = 0;
  ASSERT_EQ(cl_image_format(camera, VEXO_IMGFRMT_GET_NUM_ENTRIES, &count, 4), VEXO_SUCCESS);
  ASSERT_GT(count, 1u);
  std::vector<uint8_t> buffer(VEXO_IMAGE_FORMAT_LIST_SIZE(count));
  auto *list = reinterpret_cast<VexoImageFormatList *>(buffer.data());
  // Both entry_size and count are filled in before the query, so the library can check the
  // buffer's layout and capacity.
  list->entry_size = sizeof(VexoImageFormatInfo);
  list->count = count;
  ASSERT_EQ(
      cl_image_format(camera, VEXO_IMGFRMT_GET_LIST, list, static_cast<uint32_t>(buffer.size())),
      VEXO_SUCCESS);
  ASSERT_EQ(list->count, count);
  const VexoImageFormatInfo &last = list->formats[count - 1];
  EXPECT_GT(std::strlen(last.name), 0u);
  int32_t id = last.format_id;
  // Choosing a format sets the AOI to that format's width and height.
  ASSERT_EQ(cl_image_format(camera, VEXO_IMGFRMT_SET_FORMAT, &id, 4), VEXO_SUCCESS);
  VexoPoint size{};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_SIZE, &size, sizeof(size)), VEXO_SUCCESS);
  EXPECT_EQ(static_cast<uint32_t>(size.x), last.width);
  EXPECT_EQ(static_cast<uint32_t>(size.y), last.height);
  uint32_t arbitrary = 7;
  ASSERT_EQ(cl_image_format(camera, VEXO_IMGFRMT_GET_ARBITRARY_AOI_SUPPORTED, &arbitrary, 4),
            VEXO_SUCCESS);
  EXPECT_EQ(arbitrary, 1u);
}

TEST_F(Cameras, FrameTimesFollowPixelClockAndSizeAndLimitTheExposure) {
  const VEXO_HCAM camera = openDevice(1);
  double shortestFull = 0, longest = 0, increment = 0;
  ASSERT_EQ(cl_get_frame_time_range(camera, &shortestFull, &longest, &increment), VEXO_SUCCESS);
  setAoi(camera, 320, 240);
  double shortestSmall = 0;
  ASSERT_EQ(cl_get_frame_time_range(camera, &shortestSmall, &longest, &increment), VEXO_SUCCESS);
  // The shortest frame time shrinks with a smaller AOI and grows again with the slower pixel clock
  // of 5.
  EXPECT_LT(shortestSmall, shortestFull);
  uint32_t slow = 5;
  ASSERT_EQ(cl_pixel_clock(camera, VEXO_PIXELCLOCK_SET, &slow, 4), VEXO_SUCCESS);
  double shortestSlow = 0;
  ASSERT_EQ(cl_get_frame_time_range(camera, &shortestSlow, &longest, &increment), VEXO_SUCCESS);
  EXPECT_GT(shortestSlow, shortestSmall);

  // A frame rate above the maximum is applied as the maximum.
  double applied = 0;
  ASSERT_EQ(cl_set_frame_rate(camera, 100000.0, &applied), VEXO_SUCCESS);
  // The applied rate is the reciprocal of the shortest frame time at the current size and clock.
  EXPECT_DOUBLE_EQ(applied, 1.0 / shortestSlow);
  ASSERT_EQ(cl_set_frame_rate(camera, 10.0, &applied), VEXO_SUCCESS);
  double maximum = 0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_GET_RANGE_MAX, &maximum, 8), VEXO_SUCCESS);
  // At 10 fps a frame lasts 1/10 s = 100 ms, which caps the exposure until long exposure is
  // enabled.
  EXPECT_DOUBLE_EQ(maximum, 100.0);
  uint32_t on = 1;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET_LONG_EXPOSURE_ENABLE, &on, 4), VEXO_SUCCESS);
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_GET_RANGE_MAX, &maximum, 8), VEXO_SUCCESS);
  EXPECT_GT(maximum, 100.0);
  // An exposure beyond the range is applied as its end and written back.
  double exposure = 1e9;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &exposure, 8), VEXO_SUCCESS);
  // The clamped value is written back into the caller's variable.
  EXPECT_DOUBLE_EQ(exposure, maximum);
}

TEST_F(Cameras, ColourGainsOnAMonochromeCameraAreRefused) {
  const VEXO_HCAM camera = openDevice(2);
  // The arguments are master, red, green, blue, with -1 meaning ignore. Any colour gain is refused
  // on the monochrome device 2.
  EXPECT_EQ(cl_hardware_gain(camera, 10, 10, -1, -1), VEXO_NOT_SUPPORTED_BY_MODEL);
  EXPECT_EQ(cl_hardware_gain(camera, 10, -1, -1, -1), VEXO_SUCCESS);
  // The master getter returns the gain as its result instead of a status code.
  EXPECT_EQ(cl_hardware_gain(camera, VEXO_GET_GAIN_MASTER, -1, -1, -1), 10);
}

}  // namespace
}  // namespace vexo_test
