#include "testing/ftp_servers.h"

#include "testing/child_process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fixture {
namespace {

using namespace std::chrono_literals;

constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
constexpr const char* kPureFtpdLocal = "/opt/pure-ftpd-local/usr/sbin/pure-ftpd";
constexpr const char* kPurePwLocal = "/opt/pure-ftpd-local/usr/bin/pure-pw";
constexpr int kFtpPortAttempts = 5;
// crypt(3) SHA-512 of PureFtpdServer::password() with the salt "zarotest".
constexpr const char* kPasswordHash =
    "$6$zarotest$CQCJFfl/WmALhnF.R7J76dP6PzNwDZnDRS9ybUOT5QWYb0jl9yrUM9TE.bxOcjbPaamP89qVF9PXEoPkp2A/91";
constexpr auto kFtpStopWait = 5s;

// A block of 200 passive ports somewhere in 20000..29999, so parallel test processes rarely meet.
std::pair<int, int> passive_range() {
  std::random_device seed;
  std::uniform_int_distribution<int> pick(0, 49);
  const int low = 20000 + pick(seed) * 200;
  return {low, low + 199};
}

}  // namespace

bool VsftpdServer::installed() { return ::access(kVsftpd, X_OK) == 0; }

VsftpdServer::VsftpdServer(Options options) : options_(std::move(options)) {
  if (!installed()) throw std::runtime_error(std::string(kVsftpd) + " is not installed");
  try {
    std::filesystem::create_directory(root_);
    std::filesystem::create_directory(prefix_ / "empty");
    ::chmod(root_.c_str(), 0755);
    if (options_.tls != FtpTls::None) cert_ = make_self_signed_cert(prefix_);
    for (int attempt = 1;; ++attempt) {
      port_ = free_loopback_port();
      write_config();
      pid_ = spawn_child({kVsftpd, (prefix_ / "vsftpd.conf").string()}, prefix_ / "output.log", {});
      if (wait_until_listening(pid_, port_, prefix_ / "output.log", "vsftpd") == ChildStart::kReady) break;
      if (attempt == kFtpPortAttempts) throw std::runtime_error("vsftpd found no free port");
    }
  } catch (...) {
    stop_child(pid_, kFtpStopWait);
    throw;
  }
}

VsftpdServer::~VsftpdServer() { stop_child(pid_, kFtpStopWait); }

std::string VsftpdServer::url(std::string_view path) const {
  std::string u = options_.tls == FtpTls::Explicit ? "ftpes" : options_.tls == FtpTls::Implicit ? "ftps" : "ftp";
  u += "://127.0.0.1:" + std::to_string(port_);
  if (!path.starts_with('/')) u += '/';
  u += path;
  return u;
}

std::string VsftpdServer::log() const { return read_text_file(prefix_ / "vsftpd.log"); }

void VsftpdServer::write_config() const {
  const auto [low, high] = passive_range();
  std::ostringstream c;
  c << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port_ << "\n"
    << "background=NO\nseccomp_sandbox=NO\n"
    << "anonymous_enable=YES\nno_anon_password=YES\nanon_root=" << root_.string() << "\n"
    << "local_enable=YES\nwrite_enable=NO\npam_service_name=vsftpd\n"
    << "pasv_enable=YES\npasv_min_port=" << low << "\npasv_max_port=" << high << "\n"
    << "port_enable=YES\nconnect_from_port_20=NO\n"
    << "secure_chroot_dir=" << (prefix_ / "empty").string() << "\n"
    << "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\ndual_log_enable=NO\nsyslog_enable=NO\n"
    << "vsftpd_log_file=" << (prefix_ / "vsftpd.log").string() << "\n"
    << "max_per_ip=0\nmax_clients=0\ndelay_failed_login=0\n";
  if (::geteuid() == 0) c << "nopriv_user=nobody\n";
  else c << "run_as_launching_user=YES\n";
  if (options_.tls != FtpTls::None) {
    c << "ssl_enable=YES\nallow_anon_ssl=YES\nforce_local_data_ssl=NO\nforce_anon_data_ssl=NO\n"
      << "force_local_logins_ssl=NO\nforce_anon_logins_ssl=NO\nrequire_ssl_reuse=YES\nssl_ciphers=HIGH\n"
      << "rsa_cert_file=" << cert_.cert.string() << "\nrsa_private_key_file=" << cert_.key.string() << "\n";
    if (options_.tls == FtpTls::Implicit) c << "implicit_ssl=YES\n";
  }
  c << options_.extra;
  write_text_file(prefix_ / "vsftpd.conf", c.str());
}

std::optional<std::filesystem::path> PureFtpdServer::binary() { return find_program(kPureFtpdLocal, "pure-ftpd"); }

PureFtpdServer::PureFtpdServer(Options options) : options_(options) {
  const auto program = binary();
  if (!program) throw std::runtime_error("pure-ftpd is not installed");
  auto pure_pw = find_program(kPurePwLocal, "pure-pw");
  if (!pure_pw) throw std::runtime_error("pure-pw is not installed");
  try {
    std::filesystem::create_directory(root_);
    ::chmod(root_.c_str(), 0755);
    if (options_.tls) cert_ = make_self_signed_cert(prefix_);
    const auto users = prefix_ / "passwd", db = prefix_ / "passwd.pdb";
    // The account line pure-pw would write, with a SHA-512 crypt hash: pure-pw's own hash is
    // deliberately slow (seconds per log-in).
    const std::string id = ::geteuid() == 0 ? "65534" : std::to_string(::geteuid());
    const std::string gid = ::geteuid() == 0 ? "65534" : std::to_string(::getegid());
    write_text_file(users, user() + ":" + kPasswordHash + ":" + id + ":" + gid + "::" + root_.string() + "/./::::::::::::\n");
    if (run_child({pure_pw->string(), "mkdb", db.string(), "-f", users.string()}, prefix_ / "pure-pw.log", {}) != 0)
      throw std::runtime_error("pure-pw mkdb failed:\n" + read_text_file(prefix_ / "pure-pw.log"));
    const auto [low, high] = passive_range();
    for (int attempt = 1;; ++attempt) {
      port_ = free_loopback_port();
      std::vector<std::string> args = {program->string(), "-S", "127.0.0.1," + std::to_string(port_),
                                       "-l", "puredb:" + db.string(), "-E", "-H", "-A", "-u", "1",
                                       "-p", std::to_string(low) + ":" + std::to_string(high)};
      if (options_.tls) {
        args.insert(args.end(), {"-Y", "1", "-2", cert_.cert.string() + "," + cert_.key.string()});
      }
      pid_ = spawn_child(std::move(args), prefix_ / "output.log", {});
      if (wait_until_listening(pid_, port_, prefix_ / "output.log", "pure-ftpd") == ChildStart::kReady) break;
      if (attempt == kFtpPortAttempts) throw std::runtime_error("pure-ftpd found no free port");
    }
  } catch (...) {
    stop_child(pid_, kFtpStopWait);
    throw;
  }
}

PureFtpdServer::~PureFtpdServer() { stop_child(pid_, kFtpStopWait); }

std::string PureFtpdServer::url(std::string_view path) const {
  std::string u = options_.tls ? "ftpes" : "ftp";
  u += "://" + user() + ":" + password() + "@127.0.0.1:" + std::to_string(port_);
  if (!path.starts_with('/')) u += '/';
  u += path;
  return u;
}

}  // namespace fixture
