#pragma once
// A loopback FTP peer for faults that vsftpd and pure-ftpd can't be told to stage: no REST, no
// SIZE, a transfer cut short with 426. It serves one file of pattern bytes (testing/pattern.h) at
// any path in passive or extended passive mode, one thread per control connection, and records
// every command it receives.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine_test {

class ScriptFtpServer {
 public:
  struct Options {
    std::uint64_t size = 0;
    bool answer_size = true;  // false: SIZE gets 502
    bool allow_rest = true;   // false: REST gets 502 and FEAT does not list it
    std::optional<std::string> mdtm{};  // "YYYYMMDDHHMMSS"; none: MDTM gets 502
    // The first RETR sends this many bytes, closes the data connection and answers 426.
    std::optional<std::uint64_t> cut_first_after{};
  };

  // Listens on 127.0.0.1 on a kernel-chosen port. Throws std::system_error when it can't.
  explicit ScriptFtpServer(Options options);
  ~ScriptFtpServer();  // closes every socket and joins every thread
  ScriptFtpServer(const ScriptFtpServer&) = delete;
  ScriptFtpServer& operator=(const ScriptFtpServer&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // "ftp://127.0.0.1:PORT/path"
  [[nodiscard]] std::string url(std::string_view path) const;
  // Every command line received, in order ("USER anonymous", "REST 0", "RETR f.bin"...).
  [[nodiscard]] std::vector<std::string> commands() const;
  [[nodiscard]] std::size_t logins() const { return logins_.load(); }

 private:
  struct Impl;
  void accept_loop();
  void serve(std::shared_ptr<void> socket);

  Options options_;
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
  std::atomic<std::size_t> logins_{0};
  std::atomic<bool> cut_done_{false};
  mutable std::mutex mu_;
  std::vector<std::string> commands_;
  std::vector<std::thread> threads_;
  std::thread acceptor_thread_;
};

}  // namespace engine_test
