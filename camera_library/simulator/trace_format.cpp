// trace_format.cpp - trace formatters of the operations whose pointer
// arguments matter.
#include "trace_format.h"

#include <charconv>
#include <cstring>

#include "parameter_file.h"

namespace vexo_sim {

// "%g" of the C locale, whatever locale the process has adopted: a decimal
// point and six significant digits.
void appendTraceValue(std::string *out, double value) {
  char text[32];
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  if (!out->empty()) *out += ", ";
  out->append(text, r.ptr);
}

void appendTraceText(std::string *out, const std::string &text) {
  if (!out->empty()) *out += ", ";
  *out += text;
}

namespace {

// Appends `count` 32-bit integers of a caller's input block when the block
// holds them.
template <typename T>
void appendBlock(std::string *out, const void *data, uint32_t size, int count) {
  if (!data || size < sizeof(T) * static_cast<uint32_t>(count)) return;
  for (int i = 0; i < count; ++i) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t *>(data) + i * sizeof(T), sizeof(T));
    appendTraceArgument(out, value);
  }
}

std::string commandPrefix(VEXO_HCAM camera, uint32_t command) {
  std::string out;
  appendTraceValue(&out, static_cast<long long>(camera));
  appendTraceValue(&out, static_cast<long long>(command));
  return out;
}

}  // namespace

// cl_open_camera: the selector passed in.
std::string TraceFormat<237>::format(VEXO_HCAM *camera, VexoWindow *) {
  std::string out;
  if (camera)
    appendTraceValue(&out, static_cast<long long>(*camera));
  else
    appendTraceText(&out, "null");
  return out;
}

// cl_init_event: camera and event (the descriptor number is left out).
std::string TraceFormat<55>::format(VEXO_HCAM camera, VEXO_EVENT, int32_t which) {
  std::string out;
  appendTraceValue(&out, static_cast<long long>(camera));
  appendTraceValue(&out, static_cast<long long>(which));
  return out;
}

// cl_enable_message: camera, event, and "window" or "null".
std::string TraceFormat<217>::format(VEXO_HCAM camera, int32_t which, VexoWindow *window) {
  std::string out;
  appendTraceValue(&out, static_cast<long long>(camera));
  appendTraceValue(&out, static_cast<long long>(which));
  appendTraceText(&out, window ? "window" : "null");
  return out;
}

// cl_auto_parameter: camera, code, and the value of a set code.
std::string TraceFormat<341>::format(VEXO_HCAM camera, int32_t parameter, double *value, double *) {
  std::string out;
  appendTraceValue(&out, static_cast<long long>(camera));
  appendTraceValue(&out, static_cast<long long>(parameter));
  const bool setCode = (parameter & 1) == 0;  // set codes are even, get codes odd
  if (setCode && value) appendTraceValue(&out, *value);
  return out;
}

// cl_image_format: camera, command, and the format id of command 3.
std::string TraceFormat<466>::format(VEXO_HCAM camera, uint32_t command, void *data,
                                     uint32_t size) {
  std::string out = commandPrefix(camera, command);
  if (command == VEXO_IMGFRMT_SET_FORMAT) appendBlock<int32_t>(&out, data, size, 1);
  return out;
}

// cl_aoi: camera, command, and x, y, width, height (1) or the pair (3, 5).
std::string TraceFormat<486>::format(VEXO_HCAM camera, uint32_t command, void *data,
                                     uint32_t size) {
  std::string out = commandPrefix(camera, command);
  if (command == VEXO_AOI_SET_RECT) appendBlock<int32_t>(&out, data, size, 4);
  if (command == VEXO_AOI_SET_POS || command == VEXO_AOI_SET_SIZE)
    appendBlock<int32_t>(&out, data, size, 2);
  return out;
}

// cl_pixel_clock: camera, command, and the clock of command 6.
std::string TraceFormat<514>::format(VEXO_HCAM camera, uint32_t command, void *data,
                                     uint32_t size) {
  std::string out = commandPrefix(camera, command);
  if (command == VEXO_PIXELCLOCK_SET) appendBlock<uint32_t>(&out, data, size, 1);
  return out;
}

// cl_exposure: camera, command, and the value of command 12 or 18.
std::string TraceFormat<496>::format(VEXO_HCAM camera, uint32_t command, void *data,
                                     uint32_t size) {
  std::string out = commandPrefix(camera, command);
  if (command == VEXO_EXPOSURE_SET) appendBlock<double>(&out, data, size, 1);
  if (command == VEXO_EXPOSURE_SET_LONG_EXPOSURE_ENABLE) appendBlock<uint32_t>(&out, data, size, 1);
  return out;
}

// cl_flash: camera, command, and delay and duration (18) or the mode (20).
std::string TraceFormat<504>::format(VEXO_HCAM camera, uint32_t command, void *data,
                                     uint32_t size) {
  std::string out = commandPrefix(camera, command);
  if (command == VEXO_FLASH_SET_PARAMS) {
    appendBlock<int32_t>(&out, data, size, 1);
    if (data && size >= 8) appendBlock<uint32_t>(&out, static_cast<uint8_t *>(data) + 4, 4, 1);
  }
  if (command == VEXO_FLASH_SET_MODE) appendBlock<uint32_t>(&out, data, size, 1);
  return out;
}

// cl_sequencer: camera, command, and the input of the setting commands.
std::string TraceFormat<538>::format(VEXO_HCAM camera, uint32_t command, void *data,
                                     uint32_t size) {
  std::string out = commandPrefix(camera, command);
  switch (command) {
    case VEXO_SEQ_SET_MODE:
    case VEXO_SEQ_SET_CONFIGURATION_MODE:
    case VEXO_SEQ_SET_START_SET:
    case VEXO_SEQ_SELECT_SET:
    case VEXO_SEQ_ENABLE_FEATURE:
      appendBlock<int32_t>(&out, data, size, 1);
      break;
    case VEXO_SEQ_SELECT_FEATURE:
      appendBlock<uint64_t>(&out, data, size, 1);
      break;
    case VEXO_SEQ_SET_PATH:
      appendBlock<int32_t>(&out, data, size, 4);
      break;
    case VEXO_SEQ_GET_PATH:
      appendBlock<int32_t>(&out, data, size, 1);  // the path index asked for
      break;
    case VEXO_SEQ_LOAD_FILE:
    case VEXO_SEQ_SAVE_FILE: {
      std::string path;
      appendTraceText(&out, data && utf8PathFromUtf16(data, &path) ? path : "null");
      break;
    }
    default:
      break;
  }
  return out;
}

// cl_parameter_set: camera, command, and the path or "null".
std::string TraceFormat<510>::format(VEXO_HCAM camera, uint32_t command, void *data, uint32_t) {
  std::string out = commandPrefix(camera, command);
  std::string path;
  appendTraceText(&out, data && utf8PathFromUtf16(data, &path) ? path : "null");
  return out;
}

// cl_device_config: camera and command.
std::string TraceFormat<492>::format(VEXO_HCAM camera, uint32_t command, void *, uint32_t) {
  return commandPrefix(camera, command);
}

}  // namespace vexo_sim
