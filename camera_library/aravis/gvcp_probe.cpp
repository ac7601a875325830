// gvcp_probe.cpp - one GigE Vision READREG over UDP.
#include "gvcp_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

namespace vexo_arv {

namespace {

constexpr uint8_t kKey = 0x42;              // first byte of every command
constexpr uint8_t kAcknowledgeFlag = 0x01;  // the camera must answer
constexpr uint16_t kReadRegisterCommand = 0x0080;
constexpr uint16_t kReadRegisterAck = 0x0081;

void put16(uint8_t *at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v >> 8);
  at[1] = static_cast<uint8_t>(v);
}
void put32(uint8_t *at, uint32_t v) {
  put16(at, static_cast<uint16_t>(v >> 16));
  put16(at + 2, static_cast<uint16_t>(v));
}
uint16_t get16(const uint8_t *at) {
  return static_cast<uint16_t>((at[0] << 8) | at[1]);
}
uint32_t get32(const uint8_t *at) {
  return (static_cast<uint32_t>(get16(at)) << 16) | get16(at + 2);
}

// Request ids of this process, never 0 (which cameras may refuse).
uint16_t nextRequestId() {
  static std::atomic<uint16_t> id{0x4000};
  uint16_t v = ++id;
  return v == 0 ? ++id : v;
}

}  // namespace

bool gvcpReadRegister(const std::string &address, uint32_t reg, int timeoutMs, uint32_t *value,
                      uint16_t *status, uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Connected: only the camera's answers arrive, and a closed port comes
  // back as an error at once instead of a timeout.
  bool answered = false;
  if (connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof(to)) == 0) {
    const uint16_t id = nextRequestId();
    uint8_t command[12];
    command[0] = kKey;
    command[1] = kAcknowledgeFlag;
    put16(command + 2, kReadRegisterCommand);
    put16(command + 4, 4);
    put16(command + 6, id);
    put32(command + 8, reg);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (send(fd, command, sizeof(command), 0) == static_cast<ssize_t>(sizeof(command))) {
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        uint8_t reply[64];
        const ssize_t n = recv(fd, reply, sizeof(reply), 0);
        if (n < 0) break;  // refused: nothing listens there
        // status, answer, length, ack id, value; anything else (a late
        // answer to an earlier request, another command) is skipped.
        // An error acknowledge may carry no value (length 0).
        if (n < 8 || get16(reply + 2) != kReadRegisterAck || get16(reply + 6) != id) continue;
        const uint16_t replyStatus = get16(reply);
        if (replyStatus == 0 && (n < 12 || get16(reply + 4) < 4)) continue;  // no value: malformed
        if (status) *status = replyStatus;
        if (replyStatus == 0 && value) *value = get32(reply + 8);
        answered = true;
        break;
      }
    }
  }
  close(fd);
  return answered;
}

}  // namespace vexo_arv
