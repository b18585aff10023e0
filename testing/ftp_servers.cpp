#include "testing/ftp_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace fixture {
namespace {

using namespace std::chrono_literals;

constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
constexpr const char* kPureFtpdLocal = "/opt/pure-ftpd-local/usr/sbin/pure-ftpd";
constexpr const char* kPurePwLocal = "/opt/pure-ftpd-local/usr/bin/pure-pw";
constexpr int kPortAttempts = 5;
// crypt(3) SHA-512 of PureFtpdServer::password() with the salt "zarotest".
constexpr const char* kPasswordHash =
    "$6$zarotest$CQCJFfl/WmALhnF.R7J76dP6PzNwDZnDRS9ybUOT5QWYb0jl9yrUM9TE.bxOcjbPaamP89qVF9PXEoPkp2A/91";
constexpr auto kStartWait = 10s;
constexpr auto kStopWait = 5s;
constexpr auto kPoll = 10ms;

[[noreturn]] void throw_errno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) throw_errno("socket");
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

std::uint16_t free_port() {
  Socket s;
  sockaddr_in a = loopback(0);
  if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw_errno("bind 127.0.0.1:0");
  socklen_t len = sizeof a;
  if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &len) != 0) throw_errno("getsockname");
  return ntohs(a.sin_port);
}

bool accepts(std::uint16_t port) {
  Socket s;
  const sockaddr_in a = loopback(port);
  return ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

// World-readable: the servers read their files after dropping to an unprivileged user.
std::filesystem::path make_temp_dir(const char* name) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw_errno("mkdtemp " + tmpl);
  ::chmod(tmpl.c_str(), 0755);
  return tmpl;
}

// A block of 200 passive ports somewhere in 20000..29999, so parallel test processes rarely meet.
std::pair<int, int> passive_range() {
  std::random_device seed;
  std::uniform_int_distribution<int> pick(0, 49);
  const int low = 20000 + pick(seed) * 200;
  return {low, low + 199};
}

// Starts `args` with stdout and stderr into `output`; only async-signal-safe calls after fork.
pid_t spawn(std::vector<std::string> args, const std::filesystem::path& output, const std::string& input = {}) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int in_pipe[2] = {-1, -1};
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) throw_errno("pipe");
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in_pipe[0]);
    ::close(in_pipe[1]);
    throw_errno("open " + output.string());
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(in_pipe[0], 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const int fork_errno = errno;
  ::close(in_pipe[0]);
  ::close(out);
  if (pid > 0 && !input.empty()) {
    const ssize_t written = ::write(in_pipe[1], input.data(), input.size());
    (void)written;
  }
  ::close(in_pipe[1]);
  if (pid < 0) {
    errno = fork_errno;
    throw_errno("fork");
  }
  return pid;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  pid = -1;
}

int run_to_end(std::vector<std::string> args, const std::filesystem::path& output, const std::string& input) {
  const pid_t pid = spawn(std::move(args), output, input);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class Start { kReady, kAddressInUse };

// Ready once the port answers; kAddressInUse when the child died over a taken port.
Start wait_ready(pid_t& pid, std::uint16_t port, const std::filesystem::path& output, const char* name) {
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      const std::string log = read_file(output);
      if (log.find("bind") != std::string::npos || log.find("in use") != std::string::npos)
        return Start::kAddressInUse;
      throw std::runtime_error(std::string(name) + " exited while starting:\n" + log);
    }
    if (accepts(port)) return Start::kReady;
    if (std::chrono::steady_clock::now() > deadline) {
      stop(pid);
      throw std::runtime_error(std::string(name) + " did not accept connections on 127.0.0.1:" +
                               std::to_string(port) + " within 10 s:\n" + read_file(output));
    }
    std::this_thread::sleep_for(kPoll);
  }
}

std::optional<std::filesystem::path> find_program(const char* local, const char* name) {
  if (::access(local, X_OK) == 0) return std::filesystem::path(local);
  const char* path = std::getenv("PATH");
  std::string_view list = path ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
  while (!list.empty()) {
    const auto colon = list.find(':');
    const auto candidate = std::filesystem::path(list.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace

bool VsftpdServer::installed() { return ::access(kVsftpd, X_OK) == 0; }

VsftpdServer::VsftpdServer(Options options) : options_(std::move(options)) {
  if (!installed()) throw std::runtime_error(std::string(kVsftpd) + " is not installed");
  prefix_ = make_temp_dir("zd-vsftpd");
  root_ = prefix_ / "pub";
  try {
    std::filesystem::create_directory(root_);
    std::filesystem::create_directory(prefix_ / "empty");
    ::chmod(root_.c_str(), 0755);
    if (options_.tls != FtpTls::None) cert_ = make_self_signed_cert(prefix_);
    for (int attempt = 1;; ++attempt) {
      port_ = free_port();
      write_config();
      pid_ = spawn({kVsftpd, (prefix_ / "vsftpd.conf").string()}, prefix_ / "output.log");
      if (wait_ready(pid_, port_, prefix_ / "output.log", "vsftpd") == Start::kReady) break;
      if (attempt == kPortAttempts) throw std::runtime_error("vsftpd found no free port");
    }
  } catch (...) {
    stop(pid_);
    std::error_code ec;
    std::filesystem::remove_all(prefix_, ec);
    throw;
  }
}

VsftpdServer::~VsftpdServer() {
  stop(pid_);
  std::error_code ec;
  std::filesystem::remove_all(prefix_, ec);
}

std::string VsftpdServer::url(std::string_view path) const {
  std::string u = options_.tls == FtpTls::Explicit ? "ftpes" : options_.tls == FtpTls::Implicit ? "ftps" : "ftp";
  u += "://127.0.0.1:" + std::to_string(port_);
  if (!path.starts_with('/')) u += '/';
  u += path;
  return u;
}

std::string VsftpdServer::log() const { return read_file(prefix_ / "vsftpd.log"); }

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
  write_file(prefix_ / "vsftpd.conf", c.str());
}

std::optional<std::filesystem::path> PureFtpdServer::binary() { return find_program(kPureFtpdLocal, "pure-ftpd"); }

PureFtpdServer::PureFtpdServer(Options options) : options_(options) {
  const auto program = binary();
  if (!program) throw std::runtime_error("pure-ftpd is not installed");
  auto pure_pw = find_program(kPurePwLocal, "pure-pw");
  if (!pure_pw) throw std::runtime_error("pure-pw is not installed");
  prefix_ = make_temp_dir("zd-pure-ftpd");
  root_ = prefix_ / "home";
  try {
    std::filesystem::create_directory(root_);
    ::chmod(root_.c_str(), 0755);
    if (options_.tls) cert_ = make_self_signed_cert(prefix_);
    const auto users = prefix_ / "passwd", db = prefix_ / "passwd.pdb";
    // The account line pure-pw would write, with a SHA-512 crypt hash: pure-pw's own hash is
    // deliberately slow (seconds per log-in).
    const std::string id = ::geteuid() == 0 ? "65534" : std::to_string(::geteuid());
    const std::string gid = ::geteuid() == 0 ? "65534" : std::to_string(::getegid());
    write_file(users, user() + ":" + kPasswordHash + ":" + id + ":" + gid + "::" + root_.string() + "/./::::::::::::\n");
    if (run_to_end({pure_pw->string(), "mkdb", db.string(), "-f", users.string()}, prefix_ / "pure-pw.log", {}) != 0)
      throw std::runtime_error("pure-pw mkdb failed:\n" + read_file(prefix_ / "pure-pw.log"));
    const auto [low, high] = passive_range();
    for (int attempt = 1;; ++attempt) {
      port_ = free_port();
      std::vector<std::string> args = {program->string(), "-S", "127.0.0.1," + std::to_string(port_),
                                       "-l", "puredb:" + db.string(), "-E", "-H", "-A", "-u", "1",
                                       "-p", std::to_string(low) + ":" + std::to_string(high)};
      if (options_.tls) {
        args.insert(args.end(), {"-Y", "1", "-2", cert_.cert.string() + "," + cert_.key.string()});
      }
      pid_ = spawn(std::move(args), prefix_ / "output.log");
      if (wait_ready(pid_, port_, prefix_ / "output.log", "pure-ftpd") == Start::kReady) break;
      if (attempt == kPortAttempts) throw std::runtime_error("pure-ftpd found no free port");
    }
  } catch (...) {
    stop(pid_);
    std::error_code ec;
    std::filesystem::remove_all(prefix_, ec);
    throw;
  }
}

PureFtpdServer::~PureFtpdServer() {
  stop(pid_);
  std::error_code ec;
  std::filesystem::remove_all(prefix_, ec);
}

std::string PureFtpdServer::url(std::string_view path) const {
  std::string u = options_.tls ? "ftpes" : "ftp";
  u += "://" + user() + ":" + password() + "@127.0.0.1:" + std::to_string(port_);
  if (!path.starts_with('/')) u += '/';
  u += path;
  return u;
}

}  // namespace fixture
