#include "testing/nginx.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace fixture {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr const char* kMimeTypes = "/etc/nginx/mime.types";
constexpr int kPortAttempts = 5;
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

// A port the kernel just handed out; nginx may still lose it to someone else (then we retry).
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

// nginx config string literal.
std::string quoted(const std::filesystem::path& p) {
  std::string out = "\"";
  for (const char c : p.string()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

std::filesystem::path make_temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zd-nginx-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw_errno("mkdtemp " + tmpl);
  return tmpl;
}

}  // namespace

NginxServer::NginxServer() : NginxServer(Options{}) {}

NginxServer::NginxServer(Options options) : options_(std::move(options)) {
  prefix_ = make_temp_dir();
  root_ = prefix_ / "www";
  try {
    std::filesystem::create_directory(root_);
    std::filesystem::create_directory(prefix_ / "temp");
    if (options_.tls) cert_ = make_self_signed_cert(prefix_);
    for (int attempt = 1;; ++attempt) {
      port_ = free_port();
      write_config();
      spawn();
      if (wait_ready() == Start::kReady) break;
      if (attempt == kPortAttempts)
        throw std::runtime_error("nginx found no free port after " + std::to_string(attempt) +
                                 " tries:\n" + logs());
    }
  } catch (...) {
    stop_child();
    std::error_code ec;
    std::filesystem::remove_all(prefix_, ec);
    throw;
  }
}

NginxServer::~NginxServer() {
  stop_child();
  std::error_code ec;
  std::filesystem::remove_all(prefix_, ec);
}

std::string NginxServer::url(std::string_view path) const {
  std::string u = options_.tls ? "https" : "http";
  u += "://127.0.0.1:" + std::to_string(port_);
  if (!path.starts_with('/')) u += '/';
  u += path;
  return u;
}

void NginxServer::write_config() const {
  const auto temp = prefix_ / "temp";
  std::ostringstream c;
  c << "daemon off;\n"
    << "master_process off;\n"
    << "worker_processes 1;\n"
    << "pid " << quoted(prefix_ / "nginx.pid") << ";\n"
    << "lock_file " << quoted(prefix_ / "nginx.lock") << ";\n"
    << "error_log " << quoted(prefix_ / "error.log") << " notice;\n"
    << "events { worker_connections 256; }\n"
    << "http {\n";
  if (std::filesystem::exists(kMimeTypes)) c << "  include " << kMimeTypes << ";\n";
  c << "  default_type application/octet-stream;\n"
    << "  access_log off;\n"
    << "  sendfile on;\n"
    << "  client_body_temp_path " << quoted(temp / "client_body") << ";\n"
    << "  proxy_temp_path " << quoted(temp / "proxy") << ";\n"
    << "  fastcgi_temp_path " << quoted(temp / "fastcgi") << ";\n"
    << "  uwsgi_temp_path " << quoted(temp / "uwsgi") << ";\n"
    << "  scgi_temp_path " << quoted(temp / "scgi") << ";\n"
    << "  server {\n"
    << "    listen 127.0.0.1:" << port_ << (options_.tls ? " ssl" : "") << (options_.http2 ? " http2" : "")
    << ";\n"
    << "    server_name localhost;\n"
    << "    root " << quoted(root_) << ";\n";
  if (options_.tls)
    c << "    ssl_certificate " << quoted(cert_.cert) << ";\n"
      << "    ssl_certificate_key " << quoted(cert_.key) << ";\n";
  if (!options_.server_extra.empty()) c << "    " << options_.server_extra << "\n";
  c << "  }\n}\n";

  std::ofstream out(prefix_ / "nginx.conf", std::ios::trunc);
  out << c.str();
  if (!out.flush()) throw std::runtime_error("cannot write " + (prefix_ / "nginx.conf").string());
}

void NginxServer::spawn() {
  std::error_code ec;
  std::filesystem::remove(prefix_ / "nginx.pid", ec);
  std::ofstream(prefix_ / "error.log", std::ios::trunc);

  // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
  const std::string prefix = prefix_.string() + "/", conf = (prefix_ / "nginx.conf").string(),
                    error_log = (prefix_ / "error.log").string();
  std::vector<std::string> args = {kNginx, "-p", prefix, "-c", conf, "-e", error_log};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (in < 0) throw_errno("open /dev/null");
  const int out = ::open((prefix_ / "output.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    throw_errno("open output.log");
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(kNginx, argv.data());
    ::_exit(127);
  }
  const int fork_errno = errno;
  ::close(in);
  ::close(out);
  if (pid < 0) {
    errno = fork_errno;
    throw_errno("fork");
  }
  pid_ = pid;
}

// Ready once the pid file names our child (nginx writes it after binding) and the port answers.
NginxServer::Start NginxServer::wait_ready() {
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  const std::string want_pid = std::to_string(pid_);
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      const std::string log = logs();
      if (log.find("Address already in use") != std::string::npos) return Start::kAddressInUse;
      throw std::runtime_error("nginx exited while starting:\n" + log);
    }
    std::string pid_text = read_file(prefix_ / "nginx.pid");
    while (!pid_text.empty() && (pid_text.back() == '\n' || pid_text.back() == ' ')) pid_text.pop_back();
    if (pid_text == want_pid && accepts(port_)) return Start::kReady;
    if (std::chrono::steady_clock::now() > deadline) {
      stop_child();
      throw std::runtime_error("nginx did not accept connections on 127.0.0.1:" + std::to_string(port_) +
                               " within 10 s:\n" + logs());
    }
    std::this_thread::sleep_for(kPoll);
  }
}

void NginxServer::stop_child() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);  // fast shutdown; SIGQUIT would wait for idle keep-alive clients
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  pid_ = -1;
}

std::string NginxServer::logs() const {
  std::string text = read_file(prefix_ / "error.log");
  const std::string output = read_file(prefix_ / "output.log");
  if (!output.empty()) text += output;
  return text;
}

}  // namespace fixture
