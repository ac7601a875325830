// test_processes.cpp - several processes sharing the simulated world: a
// camera opened by another process is in use here, `vexo-sim` shows who
// holds it and pulls it out and puts it back while both run, and a process
// that dies frees its camera.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace vexo_test {
namespace {

// A child process with a pipe to its standard input and one from its
// standard output.
class ChildProcess {
 public:
  // The pipes are close-on-exec, and dup2 clears that flag on the new descriptor, so after exec
  // the child keeps only its standard input and output; the parent's write end does not leak into
  // it, so closing that end gives the child end-of-file.
  explicit ChildProcess(std::vector<std::string> argv) {
    int in[2], out[2];
    // If a pipe cannot be made, no child is started: pid_ stays -1 and readLine returns empty.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<char *> args;
    // The pointers point into argv, which this constructor owns by value and keeps alive through
    // execv.
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      // args[0] is taken as a path; there is no PATH search.
      execv(args[0], args.data());
      // Reached only when exec fails; the child then exits without running the parent's cleanup,
      // and the parent sees end-of-file.
      _exit(127);
    }
    // The parent closes the child's pipe ends, so its read reaches end-of-file once the child
    // exits.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = fdopen(out[0], "r");
  }
  // Closes input first, then kills and reaps any child still running, so no zombie is left behind.
  ~ChildProcess() {
    closeInput();
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_) fclose(stdout_);
  }

  pid_t pid() const { return pid_; }

  // The next line the child printed, without its newline; empty at the end.
  std::string readLine() {
    char buffer[256];
    // A line longer than 255 characters comes back in pieces, one per call.
    if (!stdout_ || !fgets(buffer, sizeof(buffer), stdout_)) return std::string();
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  void closeInput() {
    // Safe to call twice: the descriptor is marked closed with -1.
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }

  // Kills the child as a crash would and reaps it.
  void crash() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // pid_ is cleared, so the destructor does not signal or wait for the already reaped child.
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  FILE *stdout_ = nullptr;
};

// Runs vexo-sim with arguments; returns its exit code and output.
int runVexoSim(const std::string &arguments, std::string *output = nullptr) {
  // Standard error is merged into the captured output, so usage messages can be found in it.
  const std::string command = std::string(VEXO_TEST_VEXO_SIM) + " " + arguments + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), pipe)) text += buffer;
  const int status = pclose(pipe);
  if (output) *output = text;
  // Returns -1 when the command could not be started or did not exit normally, for example when it
  // was killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Processes : public SimulatorTest {
 protected:
  bool inUse(uint32_t deviceId) {
    VexoCameraListEntry entries[8];
    auto *list = reinterpret_cast<VexoCameraList *>(entries);  // room for 7
    // count tells the call how many entries fit; it returns the number it filled in the same
    // field.
    list->count = 7;
    // A failed listing or an unlisted device both count as not in use.
    if (cl_get_camera_list(list) != VEXO_SUCCESS) return false;
    for (int i = 0; i < list->count; ++i)
      if (list->entries[i].device_id == deviceId) return list->entries[i].in_use != 0;
    return false;
  }
};

TEST_F(Processes, CameraOpenedElsewhereIsInUseUntilThatProcessDies) {
  ChildProcess holder({VEXO_TEST_HOLDER, VEXO_TEST_LIBRARY, "1"});
  // Waits for the child's "opened" line, so the camera is surely held before the checks begin.
  ASSERT_EQ(holder.readLine().rfind("opened ", 0), 0u);

  EXPECT_TRUE(inUse(1));
  VEXO_HCAM camera = VEXO_OPEN_BY_DEVICE_ID | 1;
  EXPECT_EQ(cl_open_camera(&camera, nullptr), VEXO_ALL_DEVICES_BUSY);
  camera = VEXO_OPEN_FIRST_FREE;
  ASSERT_EQ(cl_open_camera(&camera, nullptr), VEXO_SUCCESS);
  VexoCameraInfo info{};
  ASSERT_EQ(cl_get_camera_info(camera, &info), VEXO_SUCCESS);
  // Device 1 is held by the child, so the first free camera is device 2.
  EXPECT_EQ(info.camera_id, 2) << "the first free camera skips the one in use";

  std::string listing;
  ASSERT_EQ(runVexoSim("list", &listing), 0);
  // The listing names both holders: the child for device 1 and this process for device 2.
  EXPECT_NE(listing.find("in use by pid " + std::to_string(holder.pid())), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("in use by pid " + std::to_string(getpid())), std::string::npos)
      << listing;

  // SIGKILL gives the child no chance to close the camera; the library must free it on its own.
  holder.crash();
  EXPECT_FALSE(inUse(1));
  camera = VEXO_OPEN_BY_DEVICE_ID | 1;
  EXPECT_EQ(cl_open_camera(&camera, nullptr), VEXO_SUCCESS);
}

TEST_F(Processes, VexoSimUnplugsAndPlugsWhileProgramsRun) {
  ChildProcess holder({VEXO_TEST_HOLDER, VEXO_TEST_LIBRARY, "1"});
  ASSERT_EQ(holder.readLine().rfind("opened ", 0), 0u);
  EventObject removal, arrival;
  // Handle 0 registers for events that are not tied to one open camera: any removal, any new
  // device.
  ASSERT_EQ(cl_init_event(0, removal.fd(), VEXO_EVENT_REMOVAL), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(0, VEXO_EVENT_REMOVAL), VEXO_SUCCESS);
  ASSERT_EQ(cl_init_event(0, arrival.fd(), VEXO_EVENT_NEW_DEVICE), VEXO_SUCCESS);
  ASSERT_EQ(cl_enable_event(0, VEXO_EVENT_NEW_DEVICE), VEXO_SUCCESS);

  // Unplugging by serial number reaches the child too, which reports it by printing "removed".
  ASSERT_EQ(runVexoSim("unplug 4102830001"), 0);  // by serial number
  EXPECT_EQ(holder.readLine(), "removed");
  EXPECT_TRUE(waitSignalled(removal.fd()));
  int32_t count = 0;
  ASSERT_EQ(cl_get_number_of_cameras(&count), VEXO_SUCCESS);
  // Three simulated cameras minus the unplugged one.
  EXPECT_EQ(count, 2);
  std::string listing;
  ASSERT_EQ(runVexoSim("list", &listing), 0);
  EXPECT_NE(listing.find("unplugged"), std::string::npos) << listing;

  ASSERT_EQ(runVexoSim("plug 1"), 0);  // by device id
  EXPECT_TRUE(waitSignalled(arrival.fd()));
  ASSERT_EQ(cl_get_number_of_cameras(&count), VEXO_SUCCESS);
  EXPECT_EQ(count, 3);
  // Closes the child's standard input before the fixture ends.
  holder.closeInput();
}

struct UsageCase {
  const char *arguments;
  int exitCode;
};

class VexoSimUsage : public Processes, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(VexoSimUsage, BadArgumentsGiveUsageOrError) {
  std::string output;
  EXPECT_EQ(runVexoSim(GetParam().arguments, &output), GetParam().exitCode) << output;
  // Exit code 2 means a usage error, which must print the usage text; code 1 is an error with
  // well-formed arguments, such as an unknown device.
  if (GetParam().exitCode == 2) {
    EXPECT_NE(output.find("usage: vexo-sim"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, VexoSimUsage,
                         ::testing::Values(UsageCase{"", 2}, UsageCase{"frobnicate", 2},
                                           UsageCase{"unplug", 2}, UsageCase{"list extra", 2},
                                           UsageCase{"plug 1 2", 2}, UsageCase{"unplug 999", 1},
                                           UsageCase{"plug NO-SUCH-SERIAL", 1}));

}  // namespace
}  // namespace vexo_test
