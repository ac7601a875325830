// test_trace_and_faults.cpp - the test functions themselves: the ordered
// call trace with its key arguments, injected failures, the driver version,
// the error report on standard error, and reset.
#include <fstream>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

// The fixture adds nothing to SimulatorTest; each test below uses its simulator control and
// helpers.
class TraceAndFaults : public SimulatorTest {};

TEST_F(TraceAndFaults, TraceListsCallsInOrderWithTheirKeyArguments) {
  control().traceClear();
  // The trace's first line shows this selector as 33769: VEXO_OPEN_BY_DEVICE_ID (0x8000 = 32768) |
  // 1001. The handle it returns, 1, starts each later line.
  VEXO_HCAM camera = VEXO_OPEN_BY_DEVICE_ID | 1001;
  ASSERT_EQ(cl_open_camera(&camera, nullptr), VEXO_SUCCESS);
  VexoAoiRect rect{2, 4, 640, 480};
  cl_aoi(camera, VEXO_AOI_SET_RECT, &rect, sizeof(rect));
  double exposure = 12.5;
  cl_exposure(camera, VEXO_EXPOSURE_SET, &exposure, sizeof(exposure));
  double fps = 5;
  cl_set_frame_rate(camera, fps, &fps);
  int32_t supported = 1;
  cl_sequencer(camera, VEXO_SEQ_GET_SUPPORTED, &supported, sizeof(supported));
  // With VEXO_GET_CURRENT the call returns the mode itself, here 1 (VEXO_CM_BGR8_PACKED), so its
  // trace line ends "= 1" although nothing failed.
  cl_color_mode(camera, VEXO_GET_CURRENT);
  std::u16string path = utf16("/nonexistent/x.ini");
  // The file is missing, so the trace records 51 (VEXO_FILE_READ_OPEN_ERROR) next to the path.
  cl_parameter_set(camera, VEXO_PARAMETER_LOAD_FILE, path.data(), 0);
  cl_close_camera(camera);
  // Only key arguments are traced: cl_exposure shows command 12 (VEXO_EXPOSURE_SET) and the value,
  // and out pointers such as the applied frame rate never appear.
  const std::vector<std::string> expected = {
      "cl_open_camera(33769) = 0",
      "cl_aoi(1, 1, 2, 4, 640, 480) = 0",
      "cl_exposure(1, 12, 12.5) = 0",
      "cl_set_frame_rate(1, 5) = 0",
      "cl_sequencer(1, 5) = 0",
      "cl_color_mode(1, 32768) = 1",
      "cl_parameter_set(1, 2, /nonexistent/x.ini) = 51",
      "cl_close_camera(1) = 0",
  };
  EXPECT_EQ(control().trace(), expected);
}

TEST_F(TraceAndFaults, TraceReadCutsToTheBufferAndReportsTheFullLength) {
  control().traceClear();
  int32_t count = 0;
  cl_get_number_of_cameras(&count);
  const std::string line = "cl_get_number_of_cameras() = 0\n";
  char small[8];
  // The 31-character line is cut to 7 characters plus a terminator, but the return is still the
  // full 31.
  EXPECT_EQ(control().traceRead(small, sizeof(small)), line.size());
  EXPECT_EQ(std::string(small), line.substr(0, 7));
  // A null buffer of size 0 asks for the length alone.
  EXPECT_EQ(control().traceRead(nullptr, 0), line.size());
}

TEST_F(TraceAndFaults, InjectedFailuresSkipThenFailThenStop) {
  const VEXO_HCAM camera = openDevice(1);
  // Ordinal 298 is cl_force_trigger. The expectations below pass one call through and fail the
  // next two, after which calls behave normally again.
  ASSERT_EQ(control().failCall(298, 1, 2, VEXO_TRANSFER_ERROR), VEXO_SUCCESS);  // force trigger
  // The first call is skipped (it fails on its own merits in free run).
  EXPECT_EQ(cl_force_trigger(camera), VEXO_TRIGGER_NOT_ACTIVATED);
  EXPECT_EQ(cl_force_trigger(camera), VEXO_TRANSFER_ERROR);
  EXPECT_EQ(cl_force_trigger(camera), VEXO_TRANSFER_ERROR);
  EXPECT_EQ(cl_force_trigger(camera), VEXO_TRIGGER_NOT_ACTIVATED);

  // An injected failure has no effect on the camera.
  ASSERT_EQ(control().failCall(17, 0, 1, VEXO_NO_SUCCESS), VEXO_SUCCESS);
  // Ordinal 17 is cl_color_mode. The forced failure leaves the mode at VEXO_CM_BGR8_PACKED, as the
  // next line checks.
  EXPECT_EQ(cl_color_mode(camera, VEXO_CM_MONO8), VEXO_NO_SUCCESS);
  EXPECT_EQ(cl_color_mode(camera, VEXO_GET_CURRENT), VEXO_CM_BGR8_PACKED);

  // count 0 removes an injection; an unknown ordinal is refused.
  ASSERT_EQ(control().failCall(239, 0, 5, VEXO_NO_SUCCESS), VEXO_SUCCESS);
  // Ordinal 239 is cl_close_camera, so removing this injection is what lets the close below
  // succeed.
  ASSERT_EQ(control().failCall(239, 0, 0, 0), VEXO_SUCCESS);
  EXPECT_EQ(control().failCall(9999, 0, 1, 1), VEXO_INVALID_PARAMETER);
  EXPECT_EQ(cl_close_camera(camera), VEXO_SUCCESS);
}

TEST_F(TraceAndFaults, DriverVersionDefaultsTo4910012) {
  // The value is major << 24 | minor << 16 | build: 4, 0x5B = 91 and 12, hence the test's name.
  EXPECT_EQ(cl_get_driver_version(), 0x045B000C);
  control().setDriverVersion(0x05010002);
  EXPECT_EQ(cl_get_driver_version(), 0x05010002);
  ASSERT_EQ(control().reset(nullptr), VEXO_SUCCESS);
  EXPECT_EQ(cl_get_driver_version(), 0x045B000C);
}

TEST_F(TraceAndFaults, ErrorReportPrintsOneLinePerFailingCall) {
  const VEXO_HCAM camera = openDevice(1);
  // Five calls fail, but only the three made while reporting is on for their camera are printed:
  // mode 5 gives 28 and binning 0x7FFF gives 125.
  testing::internal::CaptureStderr();
  cl_color_mode(camera, 5);  // fails, report off
  ASSERT_EQ(cl_set_error_report(camera, 1), VEXO_SUCCESS);
  cl_color_mode(camera, 5);                 // fails
  cl_color_mode(camera, VEXO_GET_CURRENT);  // a value, not a failure
  cl_color_mode(camera, VEXO_CM_MONO8);     // succeeds
  ASSERT_EQ(cl_set_error_report(camera, 0), VEXO_SUCCESS);
  cl_color_mode(camera, 5);
  // Camera 0 switches reporting for every camera, including one opened afterwards.
  ASSERT_EQ(cl_set_error_report(0, 1), VEXO_SUCCESS);  // every camera
  cl_binning(camera, 0x7FFF);
  const VEXO_HCAM second = openDevice(2);  // opened later: on as well
  cl_color_mode(second, 5);
  // As the camera-scan tool's switch does: off camera by camera.
  ASSERT_EQ(cl_set_error_report(camera, 0), VEXO_SUCCESS);
  ASSERT_EQ(cl_set_error_report(second, 0), VEXO_SUCCESS);
  EXPECT_EQ(cl_set_error_report(second, VEXO_GET_CURRENT), 0);
  cl_color_mode(camera, 5);
  cl_color_mode(second, 5);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed,
            "vexo_api: cl_color_mode(1, 5) = 28\n"
            "vexo_api: cl_binning(1, 32767) = 125\n"
            "vexo_api: cl_color_mode(2, 5) = 28\n");
}

TEST_F(TraceAndFaults, ResetClosesCamerasAndRefusesABadPopulation) {
  const VEXO_HCAM camera = openDevice(1);
  const std::string bad = stateDirectory() + "/bad.ini";
  std::ofstream(bad) << "[camera.x]\nmodel=\n";
  // A population whose camera has an empty model is refused, and the refusal must leave the open
  // camera usable.
  EXPECT_NE(control().reset(bad.c_str()), VEXO_SUCCESS);
  int32_t mode = cl_color_mode(camera, VEXO_GET_CURRENT);
  EXPECT_EQ(mode, VEXO_CM_BGR8_PACKED) << "a refused population closed the camera";
  // A reset that succeeds closes every handle, so the old handle now answers VEXO_INVALID_HANDLE.
  ASSERT_EQ(control().reset(nullptr), VEXO_SUCCESS);
  EXPECT_EQ(cl_color_mode(camera, VEXO_GET_CURRENT), VEXO_INVALID_HANDLE);
}

}  // namespace
}  // namespace vexo_test
