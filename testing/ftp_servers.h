#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "testing/self_signed_cert.h"
#include "testing/temp_folder.h"

namespace fixture {

// A real FTP server on 127.0.0.1 for tests, started from a fresh temporary folder and stopped
// (SIGTERM, then SIGKILL) by the destructor. The child gets SIGKILL when the constructing thread
// exits, so build it on a thread that outlives it. Constructors throw std::runtime_error with the
// server's output when it can't start; tests turn that into GTEST_SKIP.

enum class FtpTls : std::uint8_t {
  None,      // plain FTP
  Explicit,  // AUTH TLS offered (not required)
  Implicit,  // TLS from the first byte
};

// /usr/sbin/vsftpd, one process in the foreground (listen=YES). Anonymous log-in serves root();
// local users are enabled too, so a wrong password for any name gets the server's 530.
class VsftpdServer {
 public:
  struct Options {
    FtpTls tls = FtpTls::None;
    std::string extra{};  // more config lines ("key=value\n")
  };
  [[nodiscard]] static bool installed();

  explicit VsftpdServer(Options options);
  ~VsftpdServer();
  VsftpdServer(const VsftpdServer&) = delete;
  VsftpdServer& operator=(const VsftpdServer&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }  // files to serve (0644)
  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] std::filesystem::path ca_file() const { return cert_.cert; }  // empty without TLS
  // "ftp://127.0.0.1:PORT/path"; ftpes for explicit, ftps for implicit TLS.
  [[nodiscard]] std::string url(std::string_view path) const;
  [[nodiscard]] std::string log() const;  // the protocol log so far

 private:
  void write_config() const;

  Options options_;
  TempFolder folder_{"zd-vsftpd"};  // removed after the server has stopped
  std::filesystem::path prefix_ = folder_.path(), root_ = prefix_ / "pub";
  CertFiles cert_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// pure-ftpd (from /opt/pure-ftpd-local or PATH) with one virtual user (user() / password()) whose
// home is root(), made with pure-pw; anonymous log-in is off. TLS: explicit only (-Y 1).
class PureFtpdServer {
 public:
  struct Options {
    bool tls = false;
  };
  [[nodiscard]] static std::optional<std::filesystem::path> binary();

  explicit PureFtpdServer(Options options);
  ~PureFtpdServer();
  PureFtpdServer(const PureFtpdServer&) = delete;
  PureFtpdServer& operator=(const PureFtpdServer&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] std::filesystem::path ca_file() const { return cert_.cert; }
  [[nodiscard]] static std::string user() { return "zaro"; }
  [[nodiscard]] static std::string password() { return "secret-pw"; }
  // "ftp://zaro:secret-pw@127.0.0.1:PORT/path" (ftpes with tls).
  [[nodiscard]] std::string url(std::string_view path) const;

 private:
  Options options_;
  TempFolder folder_{"zd-pure-ftpd"};  // removed after the server has stopped
  std::filesystem::path prefix_ = folder_.path(), root_ = prefix_ / "home";
  CertFiles cert_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace fixture
