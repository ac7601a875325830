// contract_operations.cpp - every operation of every implementation answers
// bad input with a result code and never writes past the caller's buffer:
// invalid handles, null pointers, short blocks, unknown commands, values out
// of range, memories that do not belong together.
#include <cmath>
#include <cstring>
#include <vector>

#include "contract_support.h"

namespace vexo_contract {
namespace {

// A handle that every invalid-handle case passes in place of the open camera. Each of those cases
// expects VEXO_INVALID_HANDLE.
constexpr VEXO_HCAM kNotOpen = 77;

// Callable with the open camera under test.
using Call = std::function<int32_t(VEXO_HCAM camera)>;

// One call of an operation and the result code it must return. `call` receives the camera opened
// by the test and may ignore it.
struct ContractCase {
  const char *name;
  Call call;
  int32_t expected;
};

// Lets gtest print a case by its name in failure messages.
std::ostream &operator<<(std::ostream &os, const ContractCase &c) {
  return os << c.name;
}

class OperationContract : public ContractTest,
                          public ::testing::WithParamInterface<ContractCase> {};

// The camera is opened before every case, even cases that ignore it. As a result, opening the
// device under test again in open_in_use meets a device that is already open.
TEST_P(OperationContract, AnswersWithItsCode) {
  const VEXO_HCAM camera = openCamera();
  EXPECT_EQ(GetParam().call(camera), GetParam().expected);
}

// Every operation that takes a handle, called with one that is not open,
// with otherwise valid arguments.
std::vector<ContractCase> invalidHandleCases() {
  // The lambdas below capture nothing and run only when a test executes them. Their output targets
  // are therefore statics, which still exist when the calls run. Every argument except the handle
  // is valid, so the handle is the only thing to refuse.
  static int32_t i32;
  static uint32_t u32;
  static double d;
  static char *address;
  static void *pointer;
  static VexoCameraInfo cameraInfo;
  static VexoSensorInfo sensorInfo;
  static VexoImageInfo imageInfo;
  static VexoAoiRect rect;
  // Both callbacks are present and do nothing, so render and enable_message cannot fail for a
  // missing callback before the handle is checked.
  static VexoWindow window{nullptr,
                           [](void *, const uint8_t *, int32_t, int32_t, int32_t, int32_t) {},
                           [](void *, uint32_t, uintptr_t, intptr_t) {}};
  const int32_t bad = VEXO_INVALID_HANDLE;
  return {
      {"close", [](VEXO_HCAM) { return cl_close_camera(kNotOpen); }, bad},
      {"camera_info", [](VEXO_HCAM) { return cl_get_camera_info(kNotOpen, &cameraInfo); }, bad},
      {"sensor_info", [](VEXO_HCAM) { return cl_get_sensor_info(kNotOpen, &sensorInfo); }, bad},
      {"device_config", [](VEXO_HCAM) { return cl_device_config(kNotOpen, 90, &u32, 4); }, bad},
      {"error_report", [](VEXO_HCAM) { return cl_set_error_report(kNotOpen, 1); }, bad},
      {"duration", [](VEXO_HCAM) { return cl_get_duration(kNotOpen, 4, &i32); }, bad},
      {"alloc", [](VEXO_HCAM) { return cl_alloc_image_mem(kNotOpen, 64, 64, 24, &address, &i32); },
       bad},
      {"set_mem", [](VEXO_HCAM) { return cl_set_image_mem(kNotOpen, address, 1); }, bad},
      {"free_mem", [](VEXO_HCAM) { return cl_free_image_mem(kNotOpen, address, 1); }, bad},
      {"inquire",
       [](VEXO_HCAM) { return cl_inquire_image_mem(kNotOpen, address, 1, &i32, &i32, &i32, &i32); },
       bad},
      {"get_mem", [](VEXO_HCAM) { return cl_get_image_mem(kNotOpen, &pointer); }, bad},
      {"get_pitch", [](VEXO_HCAM) { return cl_get_image_mem_pitch(kNotOpen, &i32); }, bad},
      {"add_buffer", [](VEXO_HCAM) { return cl_add_buffer(kNotOpen, address, 1); }, bad},
      {"clear_buffers", [](VEXO_HCAM) { return cl_clear_buffers(kNotOpen); }, bad},
      {"init_queue", [](VEXO_HCAM) { return cl_init_image_queue(kNotOpen, 0); }, bad},
      {"wait_next", [](VEXO_HCAM) { return cl_wait_for_next_image(kNotOpen, 0, &address, &i32); },
       bad},
      {"unlock", [](VEXO_HCAM) { return cl_unlock_buffer(kNotOpen, 1, address); }, bad},
      {"image_info", [](VEXO_HCAM) { return cl_get_image_info(kNotOpen, 1, &imageInfo, 88); }, bad},
      {"render", [](VEXO_HCAM) { return cl_render_image(kNotOpen, 1, &window, 2); }, bad},
      {"start_live", [](VEXO_HCAM) { return cl_start_live(kNotOpen, 0); }, bad},
      {"stop_live", [](VEXO_HCAM) { return cl_stop_live(kNotOpen, 0); }, bad},
      {"capture", [](VEXO_HCAM) { return cl_capture_frame(kNotOpen, 1); }, bad},
      {"trigger_mode", [](VEXO_HCAM) { return cl_set_trigger_mode(kNotOpen, 0); }, bad},
      {"force_trigger", [](VEXO_HCAM) { return cl_force_trigger(kNotOpen); }, bad},
      {"display_mode", [](VEXO_HCAM) { return cl_set_display_mode(kNotOpen, 1); }, bad},
      {"color_mode", [](VEXO_HCAM) { return cl_color_mode(kNotOpen, 1); }, bad},
      {"color_depth", [](VEXO_HCAM) { return cl_get_color_depth(kNotOpen, &i32, &i32); }, bad},
      {"image_format", [](VEXO_HCAM) { return cl_image_format(kNotOpen, 1, &u32, 4); }, bad},
      {"aoi", [](VEXO_HCAM) { return cl_aoi(kNotOpen, 2, &rect, 16); }, bad},
      {"binning", [](VEXO_HCAM) { return cl_binning(kNotOpen, 0); }, bad},
      {"subsampling", [](VEXO_HCAM) { return cl_subsampling(kNotOpen, 0); }, bad},
      {"pixel_clock", [](VEXO_HCAM) { return cl_pixel_clock(kNotOpen, 5, &u32, 4); }, bad},
      {"set_frame_rate", [](VEXO_HCAM) { return cl_set_frame_rate(kNotOpen, 10, &d); }, bad},
      {"get_frame_rate", [](VEXO_HCAM) { return cl_get_frame_rate(kNotOpen, &d); }, bad},
      {"frame_time_range", [](VEXO_HCAM) { return cl_get_frame_time_range(kNotOpen, &d, &d, &d); },
       bad},
      {"exposure", [](VEXO_HCAM) { return cl_exposure(kNotOpen, 7, &d, 8); }, bad},
      {"gain", [](VEXO_HCAM) { return cl_hardware_gain(kNotOpen, 10, -1, -1, -1); }, bad},
      {"auto", [](VEXO_HCAM) { return cl_auto_parameter(kNotOpen, 0x8805, &d, nullptr); }, bad},
      {"flash", [](VEXO_HCAM) { return cl_flash(kNotOpen, 19, &u32, 4); }, bad},
      {"sequencer", [](VEXO_HCAM) { return cl_sequencer(kNotOpen, 5, &i32, 4); }, bad},
      {"parameter_set", [](VEXO_HCAM) { return cl_parameter_set(kNotOpen, 4, nullptr, 0); }, bad},
      {"init_event", [](VEXO_HCAM) { return cl_init_event(kNotOpen, 0, 128); }, bad},
      {"exit_event", [](VEXO_HCAM) { return cl_exit_event(kNotOpen, 128); }, bad},
      {"enable_event", [](VEXO_HCAM) { return cl_enable_event(kNotOpen, 128); }, bad},
      {"disable_event", [](VEXO_HCAM) { return cl_disable_event(kNotOpen, 128); }, bad},
      {"enable_message", [](VEXO_HCAM) { return cl_enable_message(kNotOpen, 0, &window); }, bad},
  };
}

// Each case's name becomes its test-name suffix, so the names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(InvalidHandle, OperationContract,
                         ::testing::ValuesIn(invalidHandleCases()),
                         [](const auto &p) { return std::string(p.param.name); });

// Each case leaves exactly one pointer argument null and expects VEXO_NULL_POINTER.
std::vector<ContractCase> nullPointerCases() {
  static int32_t i32;
  static double d;
  const int32_t null = VEXO_NULL_POINTER;
  return {
      {"open", [](VEXO_HCAM) { return cl_open_camera(nullptr, nullptr); }, null},
      {"number", [](VEXO_HCAM) { return cl_get_number_of_cameras(nullptr); }, null},
      {"list", [](VEXO_HCAM) { return cl_get_camera_list(nullptr); }, null},
      {"camera_info", [](VEXO_HCAM c) { return cl_get_camera_info(c, nullptr); }, null},
      {"sensor_info", [](VEXO_HCAM c) { return cl_get_sensor_info(c, nullptr); }, null},
      {"device_config", [](VEXO_HCAM c) { return cl_device_config(c, 90, nullptr, 4); }, null},
      {"duration", [](VEXO_HCAM c) { return cl_get_duration(c, 4, nullptr); }, null},
      {"alloc_address",
       [](VEXO_HCAM c) { return cl_alloc_image_mem(c, 64, 64, 24, nullptr, &i32); }, null},
      {"alloc_id",
       [](VEXO_HCAM c) {
         // The address output is never read. Only its location is passed, so the id output is the
         // one null pointer.
         char *a;
         return cl_alloc_image_mem(c, 64, 64, 24, &a, nullptr);
       },
       null},
      {"get_mem", [](VEXO_HCAM c) { return cl_get_image_mem(c, nullptr); }, null},
      {"get_pitch", [](VEXO_HCAM c) { return cl_get_image_mem_pitch(c, nullptr); }, null},
      {"wait_next", [](VEXO_HCAM c) { return cl_wait_for_next_image(c, 0, nullptr, &i32); }, null},
      {"image_info", [](VEXO_HCAM c) { return cl_get_image_info(c, 1, nullptr, 88); }, null},
      {"render_without_window", [](VEXO_HCAM c) { return cl_render_image(c, 0, nullptr, 2); },
       null},
      {"render_without_draw",
       [](VEXO_HCAM c) {
         // The window itself exists, but its draw callback is null.
         VexoWindow w{nullptr, nullptr, nullptr};
         return cl_render_image(c, 0, &w, 2);
       },
       null},
      {"color_depth", [](VEXO_HCAM c) { return cl_get_color_depth(c, nullptr, &i32); }, null},
      {"image_format", [](VEXO_HCAM c) { return cl_image_format(c, 1, nullptr, 4); }, null},
      {"format_list", [](VEXO_HCAM c) { return cl_image_format(c, 2, nullptr, 240); }, null},
      {"aoi_get", [](VEXO_HCAM c) { return cl_aoi(c, 2, nullptr, 16); }, null},
      {"aoi_set", [](VEXO_HCAM c) { return cl_aoi(c, 1, nullptr, 16); }, null},
      {"pixel_clock", [](VEXO_HCAM c) { return cl_pixel_clock(c, 5, nullptr, 4); }, null},
      {"pixel_clock_list", [](VEXO_HCAM c) { return cl_pixel_clock(c, 2, nullptr, 600); }, null},
      {"set_frame_rate", [](VEXO_HCAM c) { return cl_set_frame_rate(c, 10, nullptr); }, null},
      {"get_frame_rate", [](VEXO_HCAM c) { return cl_get_frame_rate(c, nullptr); }, null},
      {"frame_time_range", [](VEXO_HCAM c) { return cl_get_frame_time_range(c, nullptr, &d, &d); },
       null},
      {"exposure_get", [](VEXO_HCAM c) { return cl_exposure(c, 7, nullptr, 8); }, null},
      {"exposure_set", [](VEXO_HCAM c) { return cl_exposure(c, 12, nullptr, 8); }, null},
      {"auto", [](VEXO_HCAM c) { return cl_auto_parameter(c, 0x8805, nullptr, nullptr); }, null},
      {"flash", [](VEXO_HCAM c) { return cl_flash(c, 17, nullptr, 8); }, null},
      {"sequencer", [](VEXO_HCAM c) { return cl_sequencer(c, 5, nullptr, 4); }, null},
      {"message_without_post",
       [](VEXO_HCAM c) {
         // A window whose third callback is null, which cl_enable_message must refuse with
         // VEXO_NULL_POINTER.
         static VexoWindow w{nullptr, nullptr, nullptr};
         return cl_enable_message(c, 0, &w);
       },
       null},
  };
}

INSTANTIATE_TEST_SUITE_P(NullPointer, OperationContract, ::testing::ValuesIn(nullPointerCases()),
                         [](const auto &p) { return std::string(p.param.name); });

// A shared static 1024-byte block, zero at start. The format-list cases write their header into it
// before calling. Each size passed is smaller than the operation needs or the command is unknown,
// and most cases expect VEXO_INVALID_PARAMETER.
std::vector<ContractCase> shortBlockAndUnknownCommandCases() {
  static uint8_t block[1024];
  const int32_t range = VEXO_INVALID_PARAMETER;
  return {
      {"aoi_rect_in_8_bytes", [](VEXO_HCAM c) { return cl_aoi(c, 2, block, 8); }, range},
      {"aoi_set_in_8_bytes", [](VEXO_HCAM c) { return cl_aoi(c, 1, block, 8); }, range},
      {"aoi_pos_in_4_bytes", [](VEXO_HCAM c) { return cl_aoi(c, 4, block, 4); }, range},
      {"exposure_in_4_bytes", [](VEXO_HCAM c) { return cl_exposure(c, 7, block, 4); }, range},
      {"exposure_range_in_16", [](VEXO_HCAM c) { return cl_exposure(c, 6, block, 16); }, range},
      {"pixel_clock_range_short", [](VEXO_HCAM c) { return cl_pixel_clock(c, 3, block, 8); },
       range},
      {"flash_in_4_bytes", [](VEXO_HCAM c) { return cl_flash(c, 17, block, 4); }, range},
      {"device_config_in_2", [](VEXO_HCAM c) { return cl_device_config(c, 90, block, 2); }, range},
      {"sequencer_in_2", [](VEXO_HCAM c) { return cl_sequencer(c, 5, block, 2); }, range},
      {"format_list_room_beyond_size",
       [](VEXO_HCAM c) {
         // The header asks for 5 entries, but the block passed holds 24 + 192 bytes. The same size
         // succeeds with 1 entry in the output-bounds cases, so 5 entries claim room the block
         // does not have.
         uint32_t header[2] = {192, 5};
         std::memcpy(block, header, sizeof(header));
         return cl_image_format(c, 2, block, 24 + 192);
       },
       range},
      {"format_list_header_short", [](VEXO_HCAM c) { return cl_image_format(c, 2, block, 20); },
       range},
      {"format_list_wrong_entry_size",
       [](VEXO_HCAM c) {
         // The entry count is 1 as in the accepted case, but the first header word is 100 instead
         // of 192. The result is VEXO_WRONG_STRUCT_SIZE rather than VEXO_INVALID_PARAMETER.
         uint32_t header[2] = {100, 1};
         std::memcpy(block, header, sizeof(header));
         return cl_image_format(c, 2, block, 24 + 192);
       },
       VEXO_WRONG_STRUCT_SIZE},
      {"image_info_in_80_bytes",
       [](VEXO_HCAM c) {
         // A size of 80 is refused with VEXO_WRONG_STRUCT_SIZE. The invalid-handle case passes 88,
         // and the capture tests pass sizeof.
         return cl_get_image_info(c, 1, reinterpret_cast<VexoImageInfo *>(block), 80);
       },
       VEXO_WRONG_STRUCT_SIZE},
      {"aoi_command_99", [](VEXO_HCAM c) { return cl_aoi(c, 99, block, 16); }, range},
      {"image_format_command_99", [](VEXO_HCAM c) { return cl_image_format(c, 99, block, 4); },
       range},
      {"pixel_clock_command_99", [](VEXO_HCAM c) { return cl_pixel_clock(c, 99, block, 4); },
       range},
      {"exposure_command_99", [](VEXO_HCAM c) { return cl_exposure(c, 99, block, 8); }, range},
      {"flash_command_99", [](VEXO_HCAM c) { return cl_flash(c, 99, block, 8); }, range},
      {"device_config_91", [](VEXO_HCAM c) { return cl_device_config(c, 91, block, 4); }, range},
      {"parameter_set_3", [](VEXO_HCAM c) { return cl_parameter_set(c, 3, nullptr, 0); }, range},
      {"duration_mode_5",
       [](VEXO_HCAM c) {
         int32_t ms;
         return cl_get_duration(c, 5, &ms);
       },
       range},
      {"auto_code_unknown",
       [](VEXO_HCAM c) {
         double v = 0;
         return cl_auto_parameter(c, 0x1234, &v, nullptr);
       },
       range},
      {"sequencer_command_99", [](VEXO_HCAM c) { return cl_sequencer(c, 99, block, 4); },
       VEXO_NOT_SUPPORTED},
  };
}

INSTANTIATE_TEST_SUITE_P(ShortBlockOrUnknownCommand, OperationContract,
                         ::testing::ValuesIn(shortBlockAndUnknownCommandCases()),
                         [](const auto &p) { return std::string(p.param.name); });

// Values outside what each operation accepts. Most are refused with VEXO_INVALID_PARAMETER, and a
// few are refused with the operation's own code.
std::vector<ContractCase> outOfRangeCases() {
  const int32_t range = VEXO_INVALID_PARAMETER;
  // Builds an alloc call that captures width, height and bits by value.
  auto alloc = [](int32_t w, int32_t h, int32_t bpp) {
    return [=](VEXO_HCAM c) {
      char *a;
      int32_t id;
      return cl_alloc_image_mem(c, w, h, bpp, &a, &id);
    };
  };
  // Copies `v` into the returned call. `mutable` lets its address be passed as a writable block,
  // and sizeof(v) supplies the matching block size.
  auto value = [](auto function, uint32_t command, auto v) {
    return [=](VEXO_HCAM c) mutable { return function(c, command, &v, sizeof(v)); };
  };
  return {
      {"color_mode_5", [](VEXO_HCAM c) { return cl_color_mode(c, 5); }, VEXO_INVALID_COLOR_FORMAT},
      {"trigger_mode_7", [](VEXO_HCAM c) { return cl_set_trigger_mode(c, 7); }, range},
      {"display_mode_2", [](VEXO_HCAM c) { return cl_set_display_mode(c, 2); }, range},
      {"binning_two_vertical",
       [](VEXO_HCAM c) { return cl_binning(c, VEXO_FACTOR_V2X | VEXO_FACTOR_V4X); }, range},
      {"subsampling_negative", [](VEXO_HCAM c) { return cl_subsampling(c, -2); }, range},
      {"pixel_clock_7", value(cl_pixel_clock, 6, uint32_t{7}), VEXO_INVALID_PIXEL_CLOCK},
      {"frame_rate_negative",
       [](VEXO_HCAM c) {
         double a = 0;
         return cl_set_frame_rate(c, -1.0, &a);
       },
       range},
      {"frame_rate_nan",
       [](VEXO_HCAM c) {
         double a = 0;
         return cl_set_frame_rate(c, std::nan(""), &a);
       },
       range},
      {"exposure_negative", value(cl_exposure, 12, -1.0), VEXO_INVALID_EXPOSURE_TIME},
      {"long_exposure_2", value(cl_exposure, 18, uint32_t{2}), range},
      {"gain_101", [](VEXO_HCAM c) { return cl_hardware_gain(c, 101, -1, -1, -1); }, range},
      {"gain_red_negative", [](VEXO_HCAM c) { return cl_hardware_gain(c, -1, -5, -1, -1); }, range},
      {"aoi_position_past_maximum", value(cl_aoi, 3, VexoPoint{2, 0}), range},
      {"image_format_77", value(cl_image_format, 3, int32_t{77}), range},
      {"flash_mode_9", value(cl_flash, 20, uint32_t{9}), range},
      {"flash_delay_negative", value(cl_flash, 18, VexoFlashParams{-1, 0}), range},
      {"alloc_width_0", alloc(0, 10, 24), range},
      {"alloc_12_bits", alloc(64, 64, 12), range},
      {"alloc_huge", alloc(100000, 100000, 32), range},
      {"start_live_wait_5", [](VEXO_HCAM c) { return cl_start_live(c, 5); }, range},
      {"stop_live_wait_2", [](VEXO_HCAM c) { return cl_stop_live(c, 2); }, range},
      {"capture_wait_7", [](VEXO_HCAM c) { return cl_capture_frame(c, 7); }, range},
      {"init_queue_mode_1", [](VEXO_HCAM c) { return cl_init_image_queue(c, 1); }, range},
      {"error_report_2", [](VEXO_HCAM c) { return cl_set_error_report(c, 2); }, range},
      {"auto_whitebalance_half",
       [](VEXO_HCAM c) {
         double v = 0.5;
         return cl_auto_parameter(c, 0x8804, &v, &v);
       },
       range},
      {"event_bad_descriptor", [](VEXO_HCAM c) { return cl_init_event(c, -1, 128); }, range},
      {"event_number_500",
       [](VEXO_HCAM c) {
         // The descriptor is a real one, so only the event number 500 is out of range.
         EventObject e;
         return cl_init_event(c, e.fd(), 500);
       },
       range},
      {"camera_event_on_handle_0",
       [](VEXO_HCAM) {
         // The descriptor is valid, but handle 0 is passed instead of the open camera.
         EventObject e;
         return cl_init_event(0, e.fd(), 128);
       },
       range},
      {"enable_event_not_registered", [](VEXO_HCAM c) { return cl_enable_event(c, 128); }, range},
      {"message_77",
       [](VEXO_HCAM c) {
         static VexoWindow w{nullptr, nullptr, [](void *, uint32_t, uintptr_t, intptr_t) {}};
         return cl_enable_message(c, 77, &w);
       },
       range},
      {"open_unknown_device",
       [](VEXO_HCAM) {
         // The device-id form of the handle is used with id 999, which must be answered with
         // VEXO_INVALID_DEVICE_ID.
         VEXO_HCAM h = VEXO_OPEN_BY_DEVICE_ID | 999;
         return cl_open_camera(&h, nullptr);
       },
       VEXO_INVALID_DEVICE_ID},
      {"open_selector_bits",
       [](VEXO_HCAM) {
         VEXO_HCAM h = 0x20000;
         return cl_open_camera(&h, nullptr);
       },
       range},
      {"open_in_use",
       [](VEXO_HCAM) {
         // The fixture has already opened this device, so a second open by its id must report
         // VEXO_ALL_DEVICES_BUSY.
         VEXO_HCAM h = VEXO_OPEN_BY_DEVICE_ID | implementation().deviceUnderTest();
         return cl_open_camera(&h, nullptr);
       },
       VEXO_ALL_DEVICES_BUSY},
      {"camera_list_negative_room",
       [](VEXO_HCAM) {
         // The list's count field gives the room for entries. A count of -1 is refused.
         VexoCameraList list{};
         list.count = -1;
         return cl_get_camera_list(&list);
       },
       range},
  };
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, OperationContract, ::testing::ValuesIn(outOfRangeCases()),
                         [](const auto &p) { return std::string(p.param.name); });

// Calls that are valid in form but come in the wrong state or with memories that do not match. The
// setup calls' own results are not checked.
std::vector<ContractCase> wrongStateCases() {
  return {
      {"set_foreign_memory",
       [](VEXO_HCAM c) {
         char *a;
         int32_t id;
         cl_alloc_image_mem(c, 64, 64, 24, &a, &id);
         // The id is correct, but the address is one byte past the allocation. The pair must match
         // exactly.
         return cl_set_image_mem(c, a + 1, id);
       },
       VEXO_INVALID_MEMORY_POINTER},
      {"free_unknown_id",
       [](VEXO_HCAM c) {
         char *a;
         int32_t id;
         cl_alloc_image_mem(c, 64, 64, 24, &a, &id);
         return cl_free_image_mem(c, a, id + 1);
       },
       VEXO_INVALID_MEMORY_POINTER},
      {"add_buffer_twice",
       [](VEXO_HCAM c) {
         char *a;
         int32_t id;
         cl_alloc_image_mem(c, 64, 64, 24, &a, &id);
         cl_add_buffer(c, a, id);
         // A memory already in the sequence cannot be added a second time.
         return cl_add_buffer(c, a, id);
       },
       VEXO_CANT_ADD_TO_SEQUENCE},
      {"queue_without_buffers", [](VEXO_HCAM c) { return cl_init_image_queue(c, 0); },
       VEXO_SEQUENCE_LIST_EMPTY},
      {"wait_outside_queue_mode",
       [](VEXO_HCAM c) {
         char *a;
         int32_t id;
         return cl_wait_for_next_image(c, 0, &a, &id);
       },
       VEXO_INVALID_MODE},
      {"get_mem_without_active",
       [](VEXO_HCAM c) {
         void *a;
         return cl_get_image_mem(c, &a);
       },
       VEXO_NO_ACTIVE_IMG_MEM},
      {"capture_without_memory", [](VEXO_HCAM c) { return cl_capture_frame(c, 1); },
       VEXO_NO_ACTIVE_IMG_MEM},
      {"live_without_memory", [](VEXO_HCAM c) { return cl_start_live(c, 0); },
       VEXO_NO_ACTIVE_IMG_MEM},
      {"info_of_empty_memory",
       [](VEXO_HCAM c) {
         char *a;
         int32_t id;
         cl_alloc_image_mem(c, 64, 64, 24, &a, &id);
         VexoImageInfo info;
         return cl_get_image_info(c, id, &info, sizeof(info));
       },
       VEXO_IMAGE_NOT_PRESENT},
      {"trigger_in_free_run", [](VEXO_HCAM c) { return cl_force_trigger(c); },
       VEXO_TRIGGER_NOT_ACTIVATED},
      {"duration_without_firmware",
       [](VEXO_HCAM c) {
         int32_t ms = 1234;
         const int32_t r = cl_get_duration(c, 4, &ms);
         // If the output was changed, the case returns -2, so a refused call that still wrote into
         // `ms` fails even when its code is right.
         return ms == 1234 ? r : -2;  // left untouched
       },
       VEXO_NOT_SUPPORTED},
      {"close_twice",
       [](VEXO_HCAM c) {
         // Closes the fixture's camera, so the second close meets a handle that is no longer open.
         cl_close_camera(c);
         return cl_close_camera(c);
       },
       VEXO_INVALID_HANDLE},
  };
}

INSTANTIATE_TEST_SUITE_P(WrongState, OperationContract, ::testing::ValuesIn(wrongStateCases()),
                         [](const auto &p) { return std::string(p.param.name); });

// A path's trigger source is one of VEXO_SEQ_TRIGGER_SOURCE_*: a source the
// camera does not offer (its bit missing from VEXO_SEQ_GET_TRIGGER_SOURCES),
// or no source at all, is refused with 125 and leaves the path as it was;
// Off is always accepted.
TEST_F(ContractTest, PathTriggerSourcesOutsideTheOfferedOnesAreRefused) {
  // The path of set 1 is first set to Off, which is always accepted. Sources 4 and -1 are included
  // with the named ones. A source counts as offered only when its mask bit is in the offered set,
  // and only offered sources may succeed.
  const VEXO_HCAM camera = openCamera();
  int32_t supported = 0, offered = 0;
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_SUPPORTED, &supported, 4), VEXO_SUCCESS);
  if (!supported) GTEST_SKIP() << "the camera has no sequencer";
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_TRIGGER_SOURCES, &offered, 4), VEXO_SUCCESS);
  int32_t set = 1;
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SELECT_SET, &set, 4), VEXO_SUCCESS);
  VexoSequencerPath off{0, 0, VEXO_SEQ_TRIGGER_SOURCE_OFF, 0};
  ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_PATH, &off, sizeof(off)), VEXO_SUCCESS);
  for (int32_t source : {VEXO_SEQ_TRIGGER_SOURCE_FRAME_END, VEXO_SEQ_TRIGGER_SOURCE_FRAME_START,
                         VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END, 4, -1}) {
    VexoSequencerPath path{0, 2, source, 0};
    const bool accepted = (offered & vexo_seq_trigger_source_mask(source)) != 0;
    EXPECT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_PATH, &path, sizeof(path)),
              accepted ? VEXO_SUCCESS : VEXO_INVALID_PARAMETER)
        << "source " << source;
    // The read-back path is prefilled with -1, so fields the call leaves unwritten show up as
    // mismatches.
    VexoSequencerPath now{0, -1, -1, 0};
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_GET_PATH, &now, sizeof(now)), VEXO_SUCCESS);
    // An accepted source must be stored as given. A refused one must leave the Off path in place.
    const VexoSequencerPath expected = accepted ? path : off;
    EXPECT_EQ(now.trigger_source, expected.trigger_source) << "source " << source;
    EXPECT_EQ(now.next_set, expected.next_set) << "source " << source;
    // Resets to Off, so each source starts from the same path.
    ASSERT_EQ(cl_sequencer(camera, VEXO_SEQ_SET_PATH, &off, sizeof(off)), VEXO_SUCCESS);
  }
}

// The AOI stays inside the image: a size or an offset past the largest AOI
// the camera names is refused and changes nothing.
TEST_F(ContractTest, AoiBeyondItsMaximumIsRefused) {
  // Both refused rectangles must leave width and x as they were. A rectangle of about half the
  // maximum must then be applied exactly.
  const VEXO_HCAM camera = openCamera();
  VexoPoint maximum{}, increment{};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_SIZE_MAX, &maximum, sizeof(maximum)), VEXO_SUCCESS);
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_SIZE_INC, &increment, sizeof(increment)), VEXO_SUCCESS);
  ASSERT_GT(maximum.x, 0);
  ASSERT_GT(increment.x, 0);
  VexoAoiRect before{};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_RECT, &before, sizeof(before)), VEXO_SUCCESS);
  // `tooWide` is one size increment wider than the maximum. `pastTheEdge` has the full maximum
  // width but an offset of two increments, so its right edge lies past the image.
  VexoAoiRect tooWide{0, 0, maximum.x + increment.x, maximum.y};
  VexoAoiRect pastTheEdge{increment.x * 2, 0, maximum.x, maximum.y};
  for (VexoAoiRect r : {tooWide, pastTheEdge}) {
    EXPECT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &r, sizeof(r)), VEXO_INVALID_PARAMETER);
    VexoAoiRect after{};
    ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_RECT, &after, sizeof(after)), VEXO_SUCCESS);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.x, before.x);
  }
  // The half width is rounded down to a multiple of twice the increment, and the half height to a
  // multiple of 4. For example, with a maximum of 1000 and an increment of 8, 500 - 500 % 16 =
  // 496.
  VexoAoiRect half{0, 0, maximum.x / 2 - (maximum.x / 2) % (2 * increment.x),
                   maximum.y / 2 - (maximum.y / 2) % 4};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_SET_RECT, &half, sizeof(half)), VEXO_SUCCESS);
  VexoPoint size{};
  ASSERT_EQ(cl_aoi(camera, VEXO_AOI_GET_SIZE, &size, sizeof(size)), VEXO_SUCCESS);
  EXPECT_EQ(size.x, half.width);
  EXPECT_EQ(size.y, half.height);
}

// ---------------------------------------------------------------------------
// Outputs stay inside the caller's buffer.

struct OutputCase {
  // An operation that writes into a caller buffer, together with the number of bytes it may touch.
  const char *name;
  // Writes into `buffer`, told it has `size` bytes; returns the result.
  std::function<int32_t(VEXO_HCAM, uint8_t *buffer)> call;
  // Bytes from this offset to the end of the buffer must keep their fill value.
  size_t size;
};

std::ostream &operator<<(std::ostream &os, const OutputCase &c) {
  return os << c.name;
}

class OutputBounds : public ContractTest, public ::testing::WithParamInterface<OutputCase> {};

// The 4096-byte buffer is filled with 0xAB. The call must succeed, and every byte from `size`
// onward must still be 0xAB. The first changed byte is reported.
TEST_P(OutputBounds, WritesNothingPastTheGivenSize) {
  const VEXO_HCAM camera = openCamera();
  std::vector<uint8_t> buffer(4096, 0xAB);
  ASSERT_EQ(GetParam().call(camera, buffer.data()), VEXO_SUCCESS);
  for (size_t i = GetParam().size; i < buffer.size(); ++i)
    ASSERT_EQ(buffer[i], 0xAB) << "byte " << i << " was written";
}

std::vector<OutputCase> outputCases() {
  // Builds a call that passes the buffer with the given size, so the command sees exactly the
  // bytes the case allows.
  auto command = [](auto function, uint32_t cmd, uint32_t size) {
    return [=](VEXO_HCAM c, uint8_t *b) { return function(c, cmd, b, size); };
  };
  return {
      {"aoi_rect", command(cl_aoi, 2, 16), 16},
      {"aoi_size", command(cl_aoi, 6, 8), 8},
      {"aoi_size_max", command(cl_aoi, 16, 8), 8},
      {"exposure", command(cl_exposure, 7, 8), 8},
      {"exposure_range", command(cl_exposure, 6, 24), 24},
      {"pixel_clock_list", command(cl_pixel_clock, 2, 6 * 4), 6 * 4},
      {"pixel_clock_range", command(cl_pixel_clock, 3, 12), 12},
      {"flash_params", command(cl_flash, 17, 8), 8},
      {"format_list_room_for_one",
       [](VEXO_HCAM c, uint8_t *b) {
         // Header of 1 entry with the 192 first word that the wrong-entry-size case contrasts. The
         // block is 24 + 192 bytes, and nothing past that may be written.
         uint32_t header[2] = {192, 1};
         std::memcpy(b, header, sizeof(header));
         return cl_image_format(c, 2, b, 24 + 192);
       },
       24 + 192},
      {"camera_list_room_for_one",
       [](VEXO_HCAM, uint8_t *b) {
         // The leading int32 of the list gives room for one entry. The allowed size is
         // VEXO_CAMERA_LIST_SIZE(1), even if more cameras exist.
         const int32_t one = 1;
         std::memcpy(b, &one, sizeof(one));
         return cl_get_camera_list(reinterpret_cast<VexoCameraList *>(b));
       },
       VEXO_CAMERA_LIST_SIZE(1)},
      {"camera_info",
       [](VEXO_HCAM c, uint8_t *b) {
         // These two calls take no size argument. Writing beyond 64 and 80 bytes, respectively,
         // fails the case.
         return cl_get_camera_info(c, reinterpret_cast<VexoCameraInfo *>(b));
       },
       64},
      {"sensor_info",
       [](VEXO_HCAM c, uint8_t *b) {
         return cl_get_sensor_info(c, reinterpret_cast<VexoSensorInfo *>(b));
       },
       80},
  };
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputBounds, ::testing::ValuesIn(outputCases()),
                         [](const auto &p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vexo_contract
