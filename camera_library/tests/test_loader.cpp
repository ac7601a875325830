// test_loader.cpp - loading the camera library as the programs do: the
// simulator loads and binds every ordinal; a missing file, a file that is not
// a library, a library without the entry and a library missing an ordinal
// each give one line naming the path or ordinal, never a crash.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "vexo_api.h"
#include "vexo_api_loader.h"

namespace {

struct FailureCase {
  const char *name;
  std::string path;
  std::string mentions;  // the error line names this
};

std::ostream &operator<<(std::ostream &os, const FailureCase &c) {
  return os << c.name;
}

class LoaderFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LoaderFailure, GivesOneLineAndBindsNothing) {
  std::string error;
  EXPECT_FALSE(vexo::loadCameraLibrary(GetParam().path, &error));
  EXPECT_FALSE(vexo::cameraLibraryLoaded());
  EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "more than one line: " << error;
  // Operations called anyway answer "no driver" instead of crashing.
  int32_t count = 0;
  EXPECT_EQ(cl_get_number_of_cameras(&count), VEXO_NO_DRIVER);
}

std::string textFile() {
  const std::string path = ::testing::TempDir() + "vexo_not_a_library.so";
  std::ofstream(path) << "this is text, not a shared library\n";
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderFailure,
    ::testing::Values(FailureCase{"missing_file", "/nonexistent/libvexo_api_64.so",
                                  "/nonexistent/libvexo_api_64.so"},
                      FailureCase{"text_file", textFile(), "vexo_not_a_library.so"},
                      FailureCase{"library_without_entry", VEXO_TEST_NOT_A_CAMERA_LIBRARY,
                                  VEXO_TEST_NOT_A_CAMERA_LIBRARY},
                      FailureCase{"missing_ordinal", VEXO_TEST_FAKE_LIBRARY, "ordinal 538"}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(Loader, BindsEveryOrdinalOfTheSimulator) {
  std::string error;
  ASSERT_TRUE(vexo::loadCameraLibrary(VEXO_TEST_LIBRARY, &error)) << error;
  EXPECT_TRUE(vexo::cameraLibraryLoaded());
  EXPECT_EQ(cl_get_driver_version(), 0x045B000C);
  vexo::unloadCameraLibrary();
  EXPECT_FALSE(vexo::cameraLibraryLoaded());
  EXPECT_EQ(cl_get_driver_version(), VEXO_NO_DRIVER);
}

TEST(Loader, SimulatorExportsNoOperationNames) {
  void *library = dlopen(VEXO_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
#define VEXO_EXPECT_HIDDEN(ordinal, ret, name, params, args) \
  EXPECT_EQ(dlsym(library, #name), nullptr) << #name " is exported";
  VEXO_API_OPERATIONS(VEXO_EXPECT_HIDDEN)
#undef VEXO_EXPECT_HIDDEN
  auto entry = reinterpret_cast<vexo_api_proc_by_ordinal_fn>(dlsym(library, VEXO_API_ENTRY_NAME));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(0), nullptr);
  EXPECT_EQ(entry(9999), nullptr);
  EXPECT_EQ(entry(-1), nullptr);
  dlclose(library);
}

}  // namespace
