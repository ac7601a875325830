// test_aravis_cameras.cpp - the Aravis library with the GigE Vision fake on
// 127.0.0.1: the camera list from the reachable address only, a camera held
// by another process, removal and arrival, the control read that watches a
// camera named by address and the misses it forgives, the colour modes the pixel
// formats allow, the frame count across the camera's 16-bit block ids, no
// frame lost for a late reader, and parameter files.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>

#include "aravis_test_support.h"
#include "gvcp_probe.h"

namespace vexo_arv_test {
namespace {

class Cameras : public AravisTest {};

std::vector<VexoCameraListEntry> cameraList() {
  int32_t count = 0;
  EXPECT_EQ(cl_get_number_of_cameras(&count), VEXO_SUCCESS);
  std::vector<uint8_t> record(VEXO_CAMERA_LIST_SIZE(count + 1));
  auto *list = reinterpret_cast<VexoCameraList *>(record.data());
  list->count = count + 1;
  EXPECT_EQ(cl_get_camera_list(list), VEXO_SUCCESS);
  return std::vector<VexoCameraListEntry>(list->entries, list->entries + list->count);
}

TEST_F(Cameras, ListsTheCameraAtTheAddressAndDescribesIt) {
  std::vector<VexoCameraListEntry> list = cameraList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].device_id, kFakeDevice);
  EXPECT_STREQ(list[0].serial, "VXF0001");
  EXPECT_STREQ(list[0].model, "Fake");
  EXPECT_EQ(list[0].in_use, 0u);
  const VEXO_HCAM camera = openFake();
  EXPECT_NE(cameraList()[0].in_use, 0u);

  VexoCameraInfo info{};
  ASSERT_EQ(cl_get_camera_info(camera, &info), VEXO_SUCCESS);
  EXPECT_EQ(info.type, VEXO_CAMERA_TYPE_ETH);
  EXPECT_STREQ(info.serial, "VXF0001");
  EXPECT_STREQ(info.maker, "Aravis");
  VexoSensorInfo sensor{};
  ASSERT_EQ(cl_get_sensor_info(camera, &sensor), VEXO_SUCCESS);
  EXPECT_EQ(sensor.max_width, 2048u);
  EXPECT_EQ(sensor.max_height, 2048u);
  EXPECT_EQ(sensor.color_mode, VEXO_SENSOR_COLOR_BAYER);  // it offers Bayer formats
  EXPECT_EQ(sensor.master_gain, 1);
  EXPECT_EQ(sensor.red_gain, 1);  // through BalanceRatioSelector
  // A fresh camera reads out the whole sensor.
  VexoPoint size{};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_SIZE, &size, sizeof(size)), VEXO_SUCCESS);
  EXPECT_EQ(size.x, 2048);
  EXPECT_EQ(size.y, 2048);
  // Open selectors: first free finds nothing left, camera id 1 is this one.
  VEXO_HCAM another = VEXO_OPEN_FIRST_FREE;
  EXPECT_EQ(cl_open_camera(&another, nullptr), VEXO_ALL_DEVICES_BUSY);
  ASSERT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  another = 1;
  EXPECT_EQ(cl_open_camera(&another, nullptr), VEXO_SUCCESS);
}

// A second process takes the camera's control channel: this one sees it in
// use and gets 120 until the other lets go.
TEST_F(Cameras, CameraHeldByAnotherProcessIsBusy) {
  const std::string command = std::string(VEXO_TEST_HOLDER) + " " + VEXO_TEST_ARAVIS_LIBRARY + " " +
                              std::to_string(kFakeDevice);
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    close(toChild[1]);
    close(fromChild[0]);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  FILE *out = fdopen(fromChild[0], "r");
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof(line), out), nullptr);
  EXPECT_EQ(std::strncmp(line, "opened", 6), 0) << line;
  EXPECT_NE(cameraList()[0].in_use, 0u);
  VEXO_HCAM camera = VEXO_OPEN_BY_DEVICE_ID | kFakeDevice;
  EXPECT_EQ(cl_open_camera(&camera, nullptr), VEXO_ALL_DEVICES_BUSY);
  close(toChild[1]);  // the holder closes the camera and ends
  int status = 0;
  waitpid(child, &status, 0);
  fclose(out);
  camera = VEXO_OPEN_BY_DEVICE_ID | kFakeDevice;
  EXPECT_TRUE(waitUntil([&] { return cl_open_camera(&camera, nullptr) == VEXO_SUCCESS; }));
}

TEST_F(Cameras, RemovalAndArrivalRaiseEventsAndMessages) {
  const VEXO_HCAM camera = openFake();
  EventObject removed, reconnected, anyRemoved, anyArrived;
  RecordingWindow window;
  ASSERT_EQ(cl_init_event(camera, removed.fd(), VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_REMOVE), VEXO_SUCCESS);
  ASSERT_EQ(cl_init_event(camera, reconnected.fd(), VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(camera, VEXO_EVENT_DEVICE_RECONNECTED), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_message(camera, VEXO_MESSAGE_DEVICE_REMOVED, window.window()), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_message(camera, VEXO_MESSAGE_DEVICE_RECONNECTED, window.window()),
            VEXO_SUCCESS);
  ASSERT_EQ(cl_init_event(0, anyRemoved.fd(), VEXO_EVENT_REMOVAL), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(0, VEXO_EVENT_REMOVAL), VEXO_SUCCESS);
  ASSERT_EQ(cl_init_event(0, anyArrived.fd(), VEXO_EVENT_NEW_DEVICE), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(0, VEXO_EVENT_NEW_DEVICE), VEXO_SUCCESS);

  stopFake();
  EXPECT_TRUE(waitSignalled(removed.fd()));
  EXPECT_TRUE(waitSignalled(anyRemoved.fd()));
  EXPECT_TRUE(waitUntil([&] { return window.received(VEXO_MESSAGE_DEVICE_REMOVED); }));
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_CAMERA_NOT_PRESENT);
  EXPECT_TRUE(waitUntil([] {
    int32_t count = -1;
    return cl_get_number_of_cameras(&count) == VEXO_SUCCESS && count == 0;
  }));

  EXPECT_FALSE(waitSignalled(reconnected.fd(), 0));

  // Back again: the handle works on with a new connection.
  startFake();
  EXPECT_TRUE(waitSignalled(anyArrived.fd()));
  EXPECT_TRUE(waitSignalled(reconnected.fd()));
  EXPECT_TRUE(waitUntil([&] { return window.received(VEXO_MESSAGE_DEVICE_RECONNECTED); }));
  VexoAoiRect rect{0, 0, 64, 64};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  Memory m = allocate(camera, 64, 64, 8);
  ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  EXPECT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
  ASSERT_EQ(cl_exit_event(0, VEXO_EVENT_REMOVAL), VEXO_SUCCESS);
  ASSERT_EQ(cl_exit_event(0, VEXO_EVENT_NEW_DEVICE), VEXO_SUCCESS);
}

// The watcher's control read: the fake answers it with its control
// privilege (0 while nobody controls it, not 0 once the library opened it);
// where no camera listens there is no answer.
TEST_F(Cameras, ControlReadAnswersWhereACameraListens) {
  using vexo_arv::gvcpReadRegister;
  using vexo_arv::kGvcpControlPrivilegeRegister;
  uint32_t privilege = 99;
  ASSERT_TRUE(gvcpReadRegister("127.0.0.1", kGvcpControlPrivilegeRegister, 2000, &privilege));
  EXPECT_EQ(privilege, 0u);
  const VEXO_HCAM camera = openFake();
  ASSERT_TRUE(gvcpReadRegister("127.0.0.1", kGvcpControlPrivilegeRegister, 2000, &privilege));
  EXPECT_NE(privilege, 0u);
  ASSERT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
  EXPECT_FALSE(gvcpReadRegister("127.0.0.2", kGvcpControlPrivilegeRegister, 300, &privilege));
  stopFake();
  EXPECT_FALSE(gvcpReadRegister("127.0.0.1", kGvcpControlPrivilegeRegister, 300, &privilege));
}

// A camera named by address that leaves one control read unanswered stays
// listed (UDP loses packets now and then); one that stays silent is gone
// after a few reads, and is listed again when it answers again.
TEST_F(Cameras, OneMissedReplyDoesNotRemoveTheCamera) {
  auto listed = [] {
    int32_t count = -1;
    EXPECT_EQ(cl_get_number_of_cameras(&count), VEXO_SUCCESS);
    return count;
  };
  ASSERT_EQ(listed(), 1);
  stopFake();
  EXPECT_EQ(listed(), 1) << "after one unanswered read";
  EXPECT_TRUE(waitUntil([&] { return listed() == 0; }));
  startFake();
  EXPECT_TRUE(waitUntil([&] { return listed() == 1; }));
}

// A camera that another application holds exclusively answers the control
// read with an error acknowledge: it is there, and the read says so. Only
// no answer at all is no answer. (A stand-in camera on a port of its own
// answers with the status "access denied".)
TEST_F(Cameras, ControlReadTakesAnErrorAnswerForAnAnswer) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(at);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof(at)), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&at), &length), 0);
  std::thread held([fd] {
    uint8_t command[64];
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    const ssize_t n =
        recvfrom(fd, command, sizeof(command), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (n < 8) return;
    // status 0x8006, READREG_ACK 0x0081, length 0, the command's id
    const uint8_t ack[8] = {0x80, 0x06, 0x00, 0x81, 0x00, 0x00, command[6], command[7]};
    sendto(fd, ack, sizeof(ack), 0, reinterpret_cast<sockaddr *>(&from), fromLength);
  });
  uint32_t privilege = 0;
  uint16_t status = 0;
  EXPECT_TRUE(vexo_arv::gvcpReadRegister("127.0.0.1", vexo_arv::kGvcpControlPrivilegeRegister,
                                         kPatienceMs, &privilege, &status, ntohs(at.sin_port)));
  EXPECT_EQ(status, vexo_arv::kGvcpStatusAccessDenied);
  held.join();
  close(fd);
}

// A camera named by address that stops answering is counted gone after
// three watch periods without an answer, however often the list is asked
// for meanwhile: a program that lists the cameras in a loop does not make a
// camera that missed a few replies disappear within a second.
TEST_F(Cameras, ListingOftenDoesNotHurryARemoval) {
  auto listed = [] {
    int32_t count = -1;
    EXPECT_EQ(cl_get_number_of_cameras(&count), VEXO_SUCCESS);
    return count;
  };
  ASSERT_EQ(listed(), 1);
  stopFake();
  const auto silent = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil([&] { return listed() == 0; }));
  EXPECT_GE(std::chrono::steady_clock::now() - silent, std::chrono::milliseconds(1500))
      << "the camera was counted gone within a second and a half of its last answer";
  startFake();
  EXPECT_TRUE(waitUntil([&] { return listed() == 1; }));
}

TEST_F(Cameras, ColourModesFollowThePixelFormatsTheCameraOffers) {
  const VEXO_HCAM camera = openFake();
  // The fake offers Mono8, Mono16, RGB8 and the four Bayer layouts.
  struct Case {
    int32_t mode, expected;
  };
  for (Case c : {Case{VEXO_CM_MONO8, VEXO_SUCCESS}, Case{VEXO_CM_BGR8_PACKED, VEXO_SUCCESS},
                 Case{VEXO_CM_RGB8_PACKED, VEXO_SUCCESS}, Case{VEXO_CM_RGBA8_PACKED, VEXO_SUCCESS},
                 Case{VEXO_CM_SENSOR_RAW8, VEXO_SUCCESS}, Case{VEXO_CM_MONO16, VEXO_SUCCESS},
                 Case{VEXO_CM_UYVY_PACKED, VEXO_NOT_SUPPORTED_BY_MODEL},
                 Case{VEXO_CM_BGR565_PACKED, VEXO_NOT_SUPPORTED_BY_MODEL},
                 Case{5, VEXO_INVALID_COLOR_FORMAT}}) {
    EXPECT_EQ(cl_color_mode(camera, c.mode), c.expected) << "mode " << c.mode;
    if (c.expected == VEXO_SUCCESS) {
      EXPECT_EQ(cl_color_mode(camera, VEXO_GET_CURRENT), c.mode);
    }
  }
  // Each mode delivers a frame of its depth.
  VexoAoiRect rect{0, 0, 64, 48};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  for (auto [mode, bits] :
       {std::pair{VEXO_CM_MONO8, 8}, std::pair{VEXO_CM_SENSOR_RAW8, 8},
        std::pair{VEXO_CM_BGR8_PACKED, 24}, std::pair{VEXO_CM_RGBA8_PACKED, 32}}) {
    ASSERT_EQ(cl_color_mode(camera, mode), VEXO_SUCCESS);
    Memory m = allocate(camera, 64, 48, bits);
    ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
    ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS) << "mode " << mode;
    VexoImageInfo info{};
    ASSERT_EQ(cl_get_image_info(camera, m.id, &info, sizeof(info)), VEXO_SUCCESS);
    EXPECT_EQ(info.color_mode, mode);
    EXPECT_EQ(info.bits_per_pixel, bits);
    ASSERT_EQ(cl_free_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  }
}

// The fake's block ids start just below 65536: a few hundred frames cross
// the wrap, and the library's 64-bit frame number keeps counting up.
TEST_F(Cameras, FrameNumbersKeepCountingAcrossTheBlockIdWrap) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  VexoAoiRect rect{0, 0, 64, 32};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  double applied = 0;
  ASSERT_EQ(cl_set_frame_rate(camera, 200.0, &applied), VEXO_SUCCESS);
  buildRing(camera, 6, 8);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  uint64_t last = 0;
  for (int i = 0; i < 300; ++i) {
    VexoImageInfo info{};
    ASSERT_EQ(takeOne(camera, kPatienceMs, &info), VEXO_SUCCESS) << "frame " << i;
    ASSERT_GT(info.frame_number, last) << "frame " << i;
    last = info.frame_number;
  }
  EXPECT_GE(last, 300u);
}

// Frames in Y8 from Mono8 go straight into memories whose rows have no
// padding; they must hold what a copied frame holds: the fake's ramp.
TEST_F(Cameras, DirectAndCopiedFramesHoldTheSamePicture) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  for (int32_t width : {64, 62}) {  // 62: rows padded to 64 bytes, copied
    VexoAoiRect rect{0, 0, width, 32};
    ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
    Memory m = allocate(camera, width, 32, 8);
    ASSERT_EQ(cl_set_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
    ASSERT_EQ(cl_capture_frame(camera, VEXO_WAIT), VEXO_SUCCESS);
    int32_t pitch = 0;
    ASSERT_EQ(cl_get_image_mem_pitch(camera, &pitch), VEXO_SUCCESS);
    const auto *p = reinterpret_cast<const uint8_t *>(m.address);
    // The fake paints a diagonal ramp: each pixel one above its left
    // neighbour (mod 256), each row one above the row before.
    for (int y = 0; y < 32; ++y)
      for (int x = 1; x < width; ++x)
        ASSERT_EQ(static_cast<uint8_t>(p[y * pitch + x] - p[y * pitch + x - 1]),
                  static_cast<uint8_t>(p[x] - p[x - 1]))
            << "width " << width << " at " << x << "," << y;
    ASSERT_EQ(cl_free_image_mem(camera, m.address, m.id), VEXO_SUCCESS);
  }
}

// A reader that comes late, by less than the stream's slack (a quarter of
// a second of frames), loses no frame even when its ring is shorter than
// the frames that arrived meanwhile: each frame waits in the stream until a
// memory comes back. The fake numbers its frames, so a frame lost anywhere
// (no buffer in the stream, a full ring) is a gap. Width 64 goes straight
// into the memories, width 62 (rows padded) is copied.
class LateReader : public AravisTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(LateReader, LosesNoFrameWithinTheSlack) {
  const VEXO_HCAM camera = openFake();
  fake().stampFrameNumbers();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  setAoi(camera, GetParam(), 32);
  double applied = 0;
  ASSERT_EQ(cl_set_frame_rate(camera, 100.0, &applied), VEXO_SUCCESS);
  buildRing(camera, 3, 8);
  ASSERT_EQ(cl_start_live(camera, VEXO_DONT_WAIT), VEXO_SUCCESS);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // ten frames or so
  uint64_t previous = 0;
  for (int i = 0; i < 20; ++i) {
    std::vector<uint8_t> pixels;
    ASSERT_EQ(takeOne(camera, kPatienceMs, nullptr, &pixels, sizeof(uint64_t)), VEXO_SUCCESS)
        << "frame " << i;
    uint64_t number = 0;
    std::memcpy(&number, pixels.data(), sizeof(number));
    if (i > 0) {
      ASSERT_EQ(number, previous + 1) << "frame " << i;
    }
    previous = number;
  }
}

INSTANTIATE_TEST_SUITE_P(DirectAndCopied, LateReader, ::testing::Values(64, 62));

class ParameterFiles : public AravisTest {
 protected:
  void SetUp() override {
    AravisTest::SetUp();
    char pattern[] = "/tmp/vexo-aravis-params-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf " + directory_;
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << directory_;
    AravisTest::TearDown();
  }
  std::string path(const char *name) const { return directory_ + "/" + name; }

 private:
  std::string directory_;
};

TEST_F(ParameterFiles, SavedSettingsComeBackAndForeignFilesAreRefused) {
  const VEXO_HCAM camera = openFake();
  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_SUCCESS);
  VexoAoiRect rect{64, 32, 320, 240};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect)), VEXO_SUCCESS);
  double exposure = 5.0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &exposure, 8), VEXO_SUCCESS);
  ASSERT_EQ(cl_hardware_gain(camera, 40, -1, -1, -1), VEXO_SUCCESS);
  std::u16string file = utf16(path("set.ini"));
  ASSERT_EQ(cl_parameter_set(camera, VEXO_PARAMETER_SAVE_FILE, file.data(), 0), VEXO_SUCCESS);

  ASSERT_EQ(cl_color_mode(camera, VEXO_CM_BGR8_PACKED), VEXO_SUCCESS);
  VexoAoiRect other{0, 0, 640, 480};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &other, sizeof(other)), VEXO_SUCCESS);
  ASSERT_EQ(cl_hardware_gain(camera, 0, -1, -1, -1), VEXO_SUCCESS);
  ASSERT_EQ(cl_parameter_set(camera, VEXO_PARAMETER_LOAD_FILE, file.data(), 0), VEXO_SUCCESS);
  EXPECT_EQ(cl_color_mode(camera, VEXO_GET_CURRENT), VEXO_CM_MONO8);
  VexoAoiRect now{};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_RECT, &now, sizeof(now)), VEXO_SUCCESS);
  EXPECT_EQ(now.x, 64);
  EXPECT_EQ(now.width, 320);
  EXPECT_EQ(now.height, 240);
  EXPECT_EQ(cl_hardware_gain(camera, VEXO_GET_GAIN_MASTER, -1, -1, -1), 40);
  double readBack = 0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_GET, &readBack, 8), VEXO_SUCCESS);
  EXPECT_NEAR(readBack, 5.0, 0.01);

  std::stringstream text;
  text << std::ifstream(path("set.ini")).rdbuf();
  std::string foreign = text.str();
  foreign.replace(foreign.find("model=Fake"), 10, "model=VX-U13C");
  std::ofstream(path("foreign.ini")) << foreign;
  std::ofstream(path("unknown.ini")) << text.str() << "[image]\nsharpness=3\n";
  struct Case {
    const char *file;
    int32_t expected;
  };
  for (Case c :
       {Case{"foreign.ini", VEXO_INVALID_CAMERA_TYPE}, Case{"unknown.ini", VEXO_INVALID_PARAMETER},
        Case{"missing.ini", VEXO_FILE_READ_OPEN_ERROR}}) {
    std::u16string p = utf16(path(c.file));
    EXPECT_EQ(cl_parameter_set(camera, VEXO_PARAMETER_LOAD_FILE, p.data(), 0), c.expected)
        << c.file;
  }
  // The fake keeps no user set.
  EXPECT_EQ(cl_parameter_set(camera, VEXO_PARAMETER_SAVE_FILE, nullptr, 0),
            VEXO_NOT_SUPPORTED_BY_MODEL);
}

// Parameter files hold the same text under any locale: a file saved by a
// program running with a decimal comma loads under C, and the reverse.
struct LocalePair {
  const char *saveIn, *loadIn;
};

class ParameterFileLocale : public ParameterFiles,
                            public ::testing::WithParamInterface<LocalePair> {
 protected:
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    ParameterFiles::TearDown();
  }
  static bool use(const char *locale) { return std::setlocale(LC_ALL, locale) != nullptr; }
};

TEST_P(ParameterFileLocale, SavedUnderOneLocaleLoadsUnderTheOther) {
  const LocalePair pair = GetParam();
  if (!use(pair.saveIn) || !use(pair.loadIn))
    GTEST_SKIP() << "locale " << pair.saveIn << " or " << pair.loadIn
                 << " is not installed (scripts/install-deps.sh generates de_DE.UTF-8)";
  const VEXO_HCAM camera = openFake();
  double exposure = 12.345;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &exposure, 8), VEXO_SUCCESS);
  double fps = 12.5, applied = 0;
  ASSERT_EQ(cl_set_frame_rate(camera, fps, &applied), VEXO_SUCCESS);
  std::u16string file = utf16(path("set.ini"));
  ASSERT_TRUE(use(pair.saveIn));
  ASSERT_EQ(cl_parameter_set(camera, VEXO_PARAMETER_SAVE_FILE, file.data(), 0), VEXO_SUCCESS);
  std::stringstream text;
  text << std::ifstream(path("set.ini")).rdbuf();
  EXPECT_NE(text.str().find("exposure_ms=12.345\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("frame_rate=12.5\n"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find(','), std::string::npos) << text.str();

  double other = 3.0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_SET, &other, 8), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_frame_rate(camera, 20.0, &applied), VEXO_SUCCESS);
  ASSERT_TRUE(use(pair.loadIn));
  ASSERT_EQ(cl_parameter_set(camera, VEXO_PARAMETER_LOAD_FILE, file.data(), 0), VEXO_SUCCESS);
  double readBack = 0;
  ASSERT_EQ(cl_exposure(camera, VEXO_EXPOSURE_GET, &readBack, 8), VEXO_SUCCESS);
  EXPECT_NEAR(readBack, 12.345, 0.002);
  ASSERT_EQ(cl_get_frame_rate(camera, &readBack), VEXO_SUCCESS);
  EXPECT_NEAR(readBack, 12.5, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Locales, ParameterFileLocale,
                         ::testing::Values(LocalePair{"de_DE.UTF-8", "C"},
                                           LocalePair{"C", "de_DE.UTF-8"},
                                           LocalePair{"de_DE.UTF-8", "de_DE.UTF-8"}),
                         [](const ::testing::TestParamInfo<LocalePair> &row) {
                           std::string name = std::string("SavedIn_") + row.param.saveIn +
                                              "_LoadedIn_" + row.param.loadIn;
                           for (char &c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace vexo_arv_test
