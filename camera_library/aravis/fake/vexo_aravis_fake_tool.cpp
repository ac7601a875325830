// vexo-aravis-fake - serves Aravis's GigE Vision fake camera on 127.0.0.1
// until interrupted, so that the programs can be tried with the Aravis
// backend and no camera:
//
//   vexo-aravis-fake [--sequencer] [--serial SERIAL]
//   VEXO_ARAVIS_INTERFACES=127.0.0.1 VEXO_API_LIBRARY=.../libvexo_api_64_aravis.so VexoPixelPeek
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "gv_fake.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
  g_stop = 1;
}
}  // namespace

int main(int argc, char **argv) {
  vexo_arv_fake::GvFake::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sequencer") == 0) {
      options.sequencer = true;
    } else if (std::strcmp(argv[i], "--serial") == 0 && i + 1 < argc) {
      options.serial = argv[++i];
    } else {
      std::fprintf(stderr, "usage: vexo-aravis-fake [--sequencer] [--serial SERIAL]\n");
      return 2;
    }
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  vexo_arv_fake::GvFake fake(options);
  if (!fake.running()) return 1;
  std::printf("GigE Vision fake %s%s serving on %s; reach it with VEXO_ARAVIS_INTERFACES=%s\n",
              options.serial.c_str(), options.sequencer ? " (sequencer)" : "",
              vexo_arv_fake::kLoopbackAddress, vexo_arv_fake::kLoopbackAddress);
  std::fflush(stdout);
  while (!g_stop) pause();
  return 0;
}
