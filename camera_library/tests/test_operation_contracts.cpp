// test_operation_contracts.cpp - the simulator's own answers to values its
// cameras refuse (the pixel clocks, binning factors, AOI steps and stored
// parameter set of the built-in colour camera). The contracts every
// implementation keeps are in contract/contract_operations.cpp, which runs
// against the simulator too.
#include <vector>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

struct ContractCase {
  const char *name;
  std::function<int32_t(VEXO_HCAM camera)> call;
  int32_t expected;
};

std::ostream &operator<<(std::ostream &os, const ContractCase &c) {
  return os << c.name;
}

class SimulatorContract : public SimulatorTest,
                          public ::testing::WithParamInterface<ContractCase> {};

TEST_P(SimulatorContract, AnswersWithItsCode) {
  const VEXO_HCAM camera = openDevice(1);  // 1280 x 1024 colour, 6 pixel clocks
  EXPECT_EQ(GetParam().call(camera), GetParam().expected);
}

std::vector<ContractCase> simulatorCases() {
  static uint8_t block[1024];
  const int32_t range = VEXO_INVALID_PARAMETER;
  auto rect = [](int32_t x, int32_t y, int32_t w, int32_t h) {
    return [=](VEXO_HCAM c) {
      VexoAoiRect r{x, y, w, h};
      return cl_aoi(c, 1, &r, sizeof(r));
    };
  };
  return {
      {"pixel_clock_list_short", [](VEXO_HCAM c) { return cl_pixel_clock(c, 2, block, 4); }, range},
      {"binning_3x_unsupported", [](VEXO_HCAM c) { return cl_binning(c, VEXO_FACTOR_V3X); }, range},
      {"aoi_beyond_sensor", rect(0, 0, 1282, 1024), range},
      {"aoi_offset_beyond_sensor", rect(640, 0, 642, 1024), range},
      {"aoi_odd_position", rect(1, 0, 640, 480), range},
      {"aoi_too_small", rect(0, 0, 8, 8), range},
      {"stored_set_never_saved", [](VEXO_HCAM c) { return cl_parameter_set(c, 2, nullptr, 0); },
       VEXO_PARAMETER_SET_NOT_PRESENT},
  };
}

INSTANTIATE_TEST_SUITE_P(BuiltInColourCamera, SimulatorContract,
                         ::testing::ValuesIn(simulatorCases()),
                         [](const auto &p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vexo_test
