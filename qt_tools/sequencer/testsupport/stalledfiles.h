// stalledfiles.h - test helper for a disk that stops answering: named pipes
// (FIFOs) stand at the names a writer is going to open, and its open() waits
// there until the test lets it through. release() then reads whatever the
// writer puts in, until it closes the file. Without release() the files let
// the writer through by themselves after `giveUpMs`, so that a test of code
// that waits for the writer ends instead of hanging, and fails.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class StalledFiles {
 public:
  StalledFiles(const QStringList &paths, int giveUpMs) : m_giveUpMs(giveUpMs) {
    for (const QString &path : paths) {
      const QByteArray name = QFile::encodeName(path);
      if (::mkfifo(name.constData(), 0600) != 0) return;
      m_names.push_back(name);
    }
    m_ok = true;
    m_reader = std::thread([this] { readWhenReleased(); });
  }
  ~StalledFiles() {
    release();
    if (m_reader.joinable()) m_reader.join();
  }
  StalledFiles(const StalledFiles &) = delete;
  StalledFiles &operator=(const StalledFiles &) = delete;

  bool ok() const { return m_ok; }
  // Lets the writer through.
  void release() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_released = true;
    }
    m_wake.notify_all();
  }
  // Whether the files let the writer through by themselves (nobody called
  // release() within giveUpMs).
  bool gaveUp() const { return m_gaveUp.load(); }
  // Whether a writer has been through one of the files and closed it.
  bool passed() const { return m_passed.load(); }

 private:
  void readWhenReleased() {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (!m_wake.wait_for(lock, std::chrono::milliseconds(m_giveUpMs),
                           [this] { return m_released; }))
        m_gaveUp.store(true);
    }
    // Non-blocking: a FIFO no writer opens answers "end" at once, the one
    // the writer holds "nothing yet" until it has written and closed.
    std::vector<int> fds;
    for (const QByteArray &name : m_names)
      fds.push_back(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    std::vector<bool> gotData(fds.size(), false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char buffer[65536];
    while (!m_passed.load() && std::chrono::steady_clock::now() < deadline) {
      for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i] < 0) continue;
        for (;;) {
          const ssize_t n = ::read(fds[i], buffer, sizeof buffer);
          if (n > 0) {
            gotData[i] = true;
            continue;
          }
          if (n == 0 && gotData[i]) m_passed.store(true);
          break;  // end (with or without a writer so far) or nothing yet
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }

  const int m_giveUpMs;
  std::vector<QByteArray> m_names;
  bool m_ok = false;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_released = false;
  std::atomic<bool> m_gaveUp{false};
  std::atomic<bool> m_passed{false};
  std::thread m_reader;
};
