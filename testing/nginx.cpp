/*
 * Runs nginx as a direct child in a temporary folder that holds its configuration, pid file and
 * logs. Starting takes three steps in order: write the configuration for the chosen port, spawn
 * the child, then wait until it is ready or has exited. The constructor repeats all three with a
 * new port when the port is taken; a restart repeats only the last two, and so keeps port and
 * configuration. The child's pid is shared by these steps and is -1 once the child has been reaped
 * here.
 */
#include "testing/nginx.h"

#include "testing/child_process.h"

#include <csignal>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fixture {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr const char* kMimeTypes = "/etc/nginx/mime.types";
constexpr int kNginxPortAttempts = 5;
constexpr auto kNginxStartWait = 10s;
constexpr auto kNginxStopWait = 5s;
constexpr auto kNginxPoll = 10ms;

}  // namespace

NginxServer::NginxServer() : NginxServer(Options{}) {}

NginxServer::NginxServer(Options options) : options_(std::move(options)) {
  try {
    std::filesystem::create_directory(root_);
    std::filesystem::create_directory(prefix_ / "temp");
    if (options_.tls) cert_ = make_self_signed_cert(prefix_);
    // The port is only known to be free when it is looked up; another process can take it before
    // nginx binds it. Each try therefore picks a port anew and writes the configuration again, as
    // the port stands in it. Only a taken port leads to another try: other failures leave
    // wait_ready() as exceptions.
    for (int attempt = 1;; ++attempt) {
      port_ = free_loopback_port();
      write_config();
      spawn();
      if (wait_ready() == Start::kReady) break;
      if (attempt == kNginxPortAttempts)
        throw std::runtime_error("nginx found no free port after " + std::to_string(attempt) +
                                 " tries:\n" + logs());
    }
  } catch (...) {
    // When this constructor throws, the destructor doesn't run, so a child already started has to
    // be stopped here.
    stop_child();
    throw;
  }
}

NginxServer::~NginxServer() { stop_child(); }

void NginxServer::kill() {
  // kill() with -1 would signal every process this user may signal, so a server that isn't running
  // must stop here. This also makes a second call harmless.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Once reaped, the number may be given to another process, so it must not be kept.
  pid_ = -1;
}

void NginxServer::restart() {
  kill();
  // The killed server's port may linger a moment; the same port is asked for again.
  const auto deadline = std::chrono::steady_clock::now() + kNginxStartWait;
  // Only a port still in use comes round again; a child that exits for another reason, or never
  // answers, makes wait_ready() throw. The deadline is checked between tries, so a try already
  // begun may run past it.
  for (;;) {
    spawn();
    if (wait_ready() == Start::kReady) return;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("nginx could not take port " + std::to_string(port_) + " again:\n" + logs());
    std::this_thread::sleep_for(kNginxPoll);
  }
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
  // With no daemon and no master, the process spawned is the one that serves and writes its pid,
  // which wait_ready() relies on when it compares the two.
  c << "daemon off;\n"
    << "master_process off;\n"
    << "worker_processes 1;\n"
    << "pid " << config_quoted(prefix_ / "nginx.pid") << ";\n"
    << "lock_file " << config_quoted(prefix_ / "nginx.lock") << ";\n"
    << "error_log " << config_quoted(prefix_ / "error.log") << " notice;\n"
    << "events { worker_connections 256; }\n"
    << "http {\n";
  if (std::filesystem::exists(kMimeTypes)) c << "  include " << kMimeTypes << ";\n";
  c << "  default_type application/octet-stream;\n"
    << "  access_log off;\n"
    << "  sendfile on;\n"
    << "  client_body_temp_path " << config_quoted(temp / "client_body") << ";\n"
    << "  proxy_temp_path " << config_quoted(temp / "proxy") << ";\n"
    << "  fastcgi_temp_path " << config_quoted(temp / "fastcgi") << ";\n"
    << "  uwsgi_temp_path " << config_quoted(temp / "uwsgi") << ";\n"
    << "  scgi_temp_path " << config_quoted(temp / "scgi") << ";\n";
  if (!options_.http_extra.empty()) c << "  " << options_.http_extra << "\n";
  c << "  server {\n"
    << "    listen 127.0.0.1:" << port_ << (options_.tls ? " ssl" : "") << (options_.http2 ? " http2" : "")
    << ";\n"
    << "    server_name localhost;\n"
    << "    root " << config_quoted(root_) << ";\n";
  if (options_.tls)
    c << "    ssl_certificate " << config_quoted(cert_.cert) << ";\n"
      << "    ssl_certificate_key " << config_quoted(cert_.key) << ";\n";
  if (!options_.server_extra.empty()) c << "    " << options_.server_extra << "\n";
  c << "  }\n}\n";

  std::ofstream out(prefix_ / "nginx.conf", std::ios::trunc);
  out << c.str();
  // The flush brings a write error to light here, before nginx is started on an incomplete file.
  if (!out.flush()) throw std::runtime_error("cannot write " + (prefix_ / "nginx.conf").string());
}

void NginxServer::spawn() {
  std::error_code ec;
  // Traces of the previous run go first: an old "Address already in use" in the error log would
  // make wait_ready() take a different failure for a taken port.
  std::filesystem::remove(prefix_ / "nginx.pid", ec);
  std::ofstream(prefix_ / "error.log", std::ios::trunc);

  const std::string prefix = prefix_.string() + "/", conf = (prefix_ / "nginx.conf").string(),
                    error_log = (prefix_ / "error.log").string();
  // -e names the error log for messages that come before the configuration has been read.
  pid_ = spawn_child({kNginx, "-p", prefix, "-c", conf, "-e", error_log}, prefix_ / "output.log", {});
}

// Ready once the pid file names our child (nginx writes it after binding) and the port answers.
NginxServer::Start NginxServer::wait_ready() {
  const auto deadline = std::chrono::steady_clock::now() + kNginxStartWait;
  const std::string want_pid = std::to_string(pid_);
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 at once while the child runs. Its pid comes back only when it has exited,
    // and the same call reaps it.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      const std::string log = logs();
      if (log.find("Address already in use") != std::string::npos) return Start::kAddressInUse;
      throw std::runtime_error("nginx exited while starting:\n" + log);
    }
    std::string pid_text = read_text_file(prefix_ / "nginx.pid");
    while (!pid_text.empty() && (pid_text.back() == '\n' || pid_text.back() == ' ')) pid_text.pop_back();
    // Neither test is enough alone: another process could be answering on the port, and the pid
    // file says nothing about connections being accepted.
    if (pid_text == want_pid && loopback_accepts(port_)) return Start::kReady;
    if (std::chrono::steady_clock::now() > deadline) {
      stop_child();
      throw std::runtime_error("nginx did not accept connections on 127.0.0.1:" + std::to_string(port_) +
                               " within 10 s:\n" + logs());
    }
    std::this_thread::sleep_for(kNginxPoll);
  }
}

void NginxServer::stop_child() {
  fixture::stop_child(pid_, kNginxStopWait);  // SIGTERM: fast shutdown; SIGQUIT would wait for idle keep-alive clients
}

std::string NginxServer::logs() const {
  std::string text = read_text_file(prefix_ / "error.log");
  const std::string output = read_text_file(prefix_ / "output.log");
  if (!output.empty()) text += output;
  return text;
}

}  // namespace fixture
