// reconnection.cpp - the handle's settings written back to a camera that
// came back with its power-on state.
#include "reconnection.h"

#include "operation_call.h"
#include "operations.h"
#include "trace_format.h"

namespace vexo_sim {

namespace {

// The ordinal of each operation, by name: kOrdinal_cl_color_mode, ...
#define VEXO_SIM_ORDINAL(ordinal, ret, name, params, args) \
  [[maybe_unused]] constexpr int32_t kOrdinal_##name = ordinal;
VEXO_API_OPERATIONS(VEXO_SIM_ORDINAL)
#undef VEXO_SIM_ORDINAL

// Calls operation `Ordinal` as the library (traced "reconnect: ...").
template <int32_t Ordinal, typename Operation, typename... Args>
int32_t libraryCall(const char *name, Operation operation, Args... args) {
  return invokeOperation(
      Caller::Reconnect, Ordinal, name, cameraOf(args...),
      [&] { return TraceFormat<Ordinal>::format(args...); }, [&] { return operation(args...); });
}

#define VEXO_SIM_LIBRARY_CALL(name, ...) \
  libraryCall<kOrdinal_##name>(#name, &ops::name, __VA_ARGS__)

}  // namespace

void writeBackAfterPowerCycle(CameraDevice &device, const CameraSettings &kept, bool wasLive) {
  const VEXO_HCAM h = device.handle();
  const CameraModel model = device.withCamera([](SimulatedCamera &c) { return c.model(); });
  // In an order in which no setting narrows the range of one written
  // before it: the image size before the timing, the frame rate before the
  // exposure. Each result is left as it is: a refused setting keeps the
  // camera's power-on value, which the getters report.
  VEXO_SIM_LIBRARY_CALL(cl_color_mode, h, kept.colorMode);
  VEXO_SIM_LIBRARY_CALL(cl_binning, h, kept.binning);
  VEXO_SIM_LIBRARY_CALL(cl_subsampling, h, kept.subsampling);
  VexoAoiRect aoi{kept.set.aoiX, kept.set.aoiY, kept.aoiWidth, kept.aoiHeight};
  VEXO_SIM_LIBRARY_CALL(cl_aoi, h, uint32_t{VEXO_AOI_SET_RECT}, static_cast<void *>(&aoi),
                        uint32_t{sizeof aoi});
  uint32_t clock = kept.pixelClockMhz;
  VEXO_SIM_LIBRARY_CALL(cl_pixel_clock, h, uint32_t{VEXO_PIXELCLOCK_SET},
                        static_cast<void *>(&clock), uint32_t{sizeof clock});
  uint32_t longExposure = kept.longExposure ? 1 : 0;
  VEXO_SIM_LIBRARY_CALL(cl_exposure, h, uint32_t{VEXO_EXPOSURE_SET_LONG_EXPOSURE_ENABLE},
                        static_cast<void *>(&longExposure), uint32_t{sizeof longExposure});
  double appliedFps = 0.0;
  VEXO_SIM_LIBRARY_CALL(cl_set_frame_rate, h, kept.frameRate, &appliedFps);
  double exposure = kept.set.exposureMs;
  VEXO_SIM_LIBRARY_CALL(cl_exposure, h, uint32_t{VEXO_EXPOSURE_SET}, static_cast<void *>(&exposure),
                        uint32_t{sizeof exposure});
  // Only the gains the model has: the others are not the handle's to keep.
  const int32_t master = model.hasMasterGain ? kept.set.gain[kGainMaster] : VEXO_GAIN_IGNORE;
  const auto colour = [&](GainChannel channel) {
    return model.hasColorGains ? kept.set.gain[channel] : VEXO_GAIN_IGNORE;
  };
  if (model.hasMasterGain || model.hasColorGains)
    VEXO_SIM_LIBRARY_CALL(cl_hardware_gain, h, master, colour(kGainRed), colour(kGainGreen),
                          colour(kGainBlue));
  VEXO_SIM_LIBRARY_CALL(cl_set_trigger_mode, h, kept.triggerMode);
  VexoFlashParams flash{kept.set.flashDelayUs, kept.set.flashDurationUs};
  VEXO_SIM_LIBRARY_CALL(cl_flash, h, uint32_t{VEXO_FLASH_SET_PARAMS}, static_cast<void *>(&flash),
                        uint32_t{sizeof flash});
  uint32_t flashMode = kept.set.flashMode;
  VEXO_SIM_LIBRARY_CALL(cl_flash, h, uint32_t{VEXO_FLASH_SET_MODE}, static_cast<void *>(&flashMode),
                        uint32_t{sizeof flashMode});
  if (wasLive) VEXO_SIM_LIBRARY_CALL(cl_start_live, h, int32_t{VEXO_DONT_WAIT});
}

}  // namespace vexo_sim
