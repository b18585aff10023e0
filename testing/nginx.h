#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "testing/self_signed_cert.h"
#include "testing/temp_folder.h"

namespace fixture {

// The system nginx (/usr/sbin/nginx) serving a fresh temporary folder on 127.0.0.1, for tests
// against a real server: ranges, keep-alive, HTTP/2, rate limits via `server_extra`.
// Runs as one process (no master) so a crashed test can't leave workers behind; the child gets
// SIGKILL when the constructing thread exits, so build it on a thread that outlives it.
class NginxServer {
 public:
  struct Options {
    bool tls = false;    // self-signed certificate for 127.0.0.1 and localhost; see ca_file()
    bool http2 = false;  // with tls: h2 by ALPN; without: h2c by prior knowledge only
    std::string server_extra{};  // directives inside server{}, e.g. "limit_rate 20m;"
    std::string http_extra{};    // directives inside http{}, e.g. a log_format and its access_log
  };

  // Returns once nginx accepts connections. Throws std::runtime_error with nginx's error log
  // when it can't start (bad directive, no free port after a few tries, no answer within 10 s).
  NginxServer();
  explicit NginxServer(Options options);
  ~NginxServer();  // SIGTERM, then SIGKILL if it lingers; reaps the child; removes the folder
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // A server outage: SIGKILL, so every open connection drops at once; then the same server again
  // on the same port (throws as the constructor does when it can't come back).
  void kill();
  void restart();

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }  // served folder
  [[nodiscard]] std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:PORT/path" (https with tls); a missing leading '/' is added.
  [[nodiscard]] std::string url(std::string_view path) const;
  [[nodiscard]] std::filesystem::path ca_file() const { return cert_.cert; }  // empty without tls

 private:
  enum class Start { kReady, kAddressInUse };
  void write_config() const;
  void spawn();
  Start wait_ready();
  void stop_child();
  [[nodiscard]] std::string logs() const;

  Options options_;
  TempFolder folder_{"zd-nginx"};  // removed after nginx has stopped
  std::filesystem::path prefix_ = folder_.path(), root_ = prefix_ / "www";
  CertFiles cert_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace fixture
