// api_image_memory.cpp - image memories, the capture queue, image
// information and drawing.
#include <vector>

#include "operations.h"
#include "simulator.h"

namespace vexo_sim::ops {

namespace {

// Each call below holds the returned shared pointer for its whole length and returns
// VEXO_INVALID_HANDLE when it is null.
std::shared_ptr<CameraDevice> deviceFor(VEXO_HCAM camera) {
  return Simulator::instance().device(camera);
}

}  // namespace

int32_t cl_alloc_image_mem(VEXO_HCAM camera, int32_t width, int32_t height, int32_t bits_per_pixel,
                           char **memory, int32_t *id) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // The capture engine writes the new memory pointer and id through memory and id.
  return device->capture().allocate(width, height, bits_per_pixel, memory, id);
}

int32_t cl_set_image_mem(VEXO_HCAM camera, char *memory, int32_t id) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->capture().activate(memory, id);
}

int32_t cl_free_image_mem(VEXO_HCAM camera, char *memory, int32_t id) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->capture().release(memory, id);
}

// Null output pointers are allowed: that value is not wanted.
int32_t cl_inquire_image_mem(VEXO_HCAM camera, char *memory, int32_t id, int32_t *width,
                             int32_t *height, int32_t *bits_per_pixel, int32_t *pitch) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->capture().inquire(memory, id, width, height, bits_per_pixel, pitch);
}

// activeMemory fills only the outputs that are non-null; this call asks for the memory,
// cl_get_image_mem_pitch for the pitch.
int32_t cl_get_image_mem(VEXO_HCAM camera, void **memory) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (!memory) return VEXO_NULL_POINTER;
  return device->capture().activeMemory(memory, nullptr);
}

int32_t cl_get_image_mem_pitch(VEXO_HCAM camera, int32_t *pitch) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (!pitch) return VEXO_NULL_POINTER;
  return device->capture().activeMemory(nullptr, pitch);
}

int32_t cl_add_buffer(VEXO_HCAM camera, char *memory, int32_t id) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->capture().addBuffer(memory, id);
}

int32_t cl_clear_buffers(VEXO_HCAM camera) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->capture().clearBuffers();
}

int32_t cl_init_image_queue(VEXO_HCAM camera, int32_t mode) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->capture().initQueue(mode);
}

// timeout_ms is passed through unchanged; the wait, its timeout result and the outputs all come
// from the capture engine.
int32_t cl_wait_for_next_image(VEXO_HCAM camera, uint32_t timeout_ms, char **memory, int32_t *id) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->capture().waitForNextImage(timeout_ms, memory, id);
}

// Unlike the other memory calls, the arguments here come as id then memory; they are passed on in
// that order.
int32_t cl_unlock_buffer(VEXO_HCAM camera, int32_t id, char *memory) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  return device->capture().unlockBuffer(id, memory);
}

// Writes the 88-byte record; a smaller size is refused.
int32_t cl_get_image_info(VEXO_HCAM camera, int32_t id, VexoImageInfo *info, int32_t size) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  if (!info) return VEXO_NULL_POINTER;
  // size is compared as signed, so a negative size is refused as well as a short one.
  if (size < static_cast<int32_t>(sizeof(VexoImageInfo))) return VEXO_WRONG_STRUCT_SIZE;
  // Filled into a local record first, so info is left untouched when imageInfo fails.
  VexoImageInfo record{};
  if (int32_t code = device->capture().imageInfo(id, &record)) return code;
  // Exactly sizeof(VexoImageInfo) bytes are copied, even when the caller passes a larger size.
  std::memcpy(info, &record, sizeof(record));
  return VEXO_SUCCESS;
}

// Draws memory `id` (0: the active memory) through the window's draw
// callback, on the calling thread and with no library lock held. A null
// window means the window given to cl_open_camera.
int32_t cl_render_image(VEXO_HCAM camera, int32_t id, VexoWindow *window, int32_t mode) {
  auto device = deviceFor(camera);
  if (!device) return VEXO_INVALID_HANDLE;
  // The mode is checked before the window, so a bad mode returns VEXO_INVALID_PARAMETER even with
  // no window.
  if (mode != VEXO_RENDER_NORMAL && mode != VEXO_RENDER_FIT_TO_WINDOW &&
      mode != VEXO_RENDER_STRETCH)
    return VEXO_INVALID_PARAMETER;
  // A null window falls back to the window stored when the camera was opened; if that is also
  // null, the next line refuses.
  const VexoWindow *target = window ? window : device->openWindow();
  if (!target || !target->draw) return VEXO_NULL_POINTER;
  // The colour mode is read under the camera first, then handed to beginDrawing with the memory
  // id.
  const int32_t colorMode =
      device->withCamera([](SimulatedCamera &c) { return c.settings().colorMode; });
  CaptureEngine::Drawing drawing;
  // On failure nothing is drawn and endDrawing is not called; endDrawing only pairs with a
  // successful beginDrawing.
  if (int32_t code = device->capture().beginDrawing(id, colorMode, &drawing)) return code;
  // The callback runs synchronously on the calling thread; its result is not checked.
  target->draw(target->context, drawing.pixels, drawing.width, drawing.height, drawing.pitch, mode);
  device->capture().endDrawing(&drawing);
  return VEXO_SUCCESS;
}

}  // namespace vexo_sim::ops
