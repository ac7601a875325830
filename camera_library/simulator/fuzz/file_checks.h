// file_checks.h - the checks run on one input of each file reader: the
// sequence file, the parameter-set file and the population file. The fuzz
// programs call them for every input libFuzzer makes up; the replay test of
// the plain suite calls them for every committed seed and regression input.
//
// Each check feeds the bytes to the reader as a file and verifies that no
// descriptor is left open, that a refused file leaves the camera (or the
// population) exactly as it was, and that an accepted one survives being
// written and read again unchanged. Memory errors are left to the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexo_sim::fuzz {

// Each returns an empty string when every check holds, else what failed.
std::string checkSequenceFile(const uint8_t *data, size_t size);
std::string checkParameterFile(const uint8_t *data, size_t size);
std::string checkPopulationFile(const uint8_t *data, size_t size);

}  // namespace vexo_sim::fuzz
