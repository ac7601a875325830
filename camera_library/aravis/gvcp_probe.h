// gvcp_probe.h - one GigE Vision control read, for watching a camera named
// by its address without building an Aravis device (which downloads the
// camera's description and asks for its control channel) every time.
#pragma once

#include <cstdint>
#include <string>

namespace vexo_arv {

// The GigE Vision control port and the bootstrap registers the watcher reads.
constexpr uint16_t kGvcpPort = 3956;
constexpr uint32_t kGvcpControlPrivilegeRegister = 0x0A00;

// The status of an acknowledge that refuses access: another application
// holds the camera exclusively.
constexpr uint16_t kGvcpStatusAccessDenied = 0x8006;

// Sends one READREG command for `reg` to the camera at the IPv4 `address`
// and waits up to `timeoutMs` for its acknowledge. True when the camera
// answered, with the acknowledge's status in `status` (0: success, with
// the register's value in `value`; otherwise the camera's error, such as
// kGvcpStatusAccessDenied: a camera that refuses the read is there all the
// same). False when nothing answered (no answer in time, a refused port).
// One try: a caller that must tell a lost reply from a lost camera counts
// misses.
bool gvcpReadRegister(const std::string &address, uint32_t reg, int timeoutMs, uint32_t *value,
                      uint16_t *status = nullptr, uint16_t port = kGvcpPort);

}  // namespace vexo_arv
