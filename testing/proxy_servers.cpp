/*
 * Starts squid, microsocks and dante as child processes on loopback ports and waits until they
 * accept connections. Each server's constructor hands start() a callback that builds the command
 * line, and where needed the configuration, for a given port. launch() runs that command and
 * reports a port lost to another process as false, upon which start() calls the callback again
 * with a new port. Other failures throw with the program's output, so a constructed server is one
 * whose port has answered.
 */
#include "testing/proxy_servers.h"

#include "testing/child_process.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fixture {
namespace {

using namespace std::chrono_literals;

// The start wait counts anew for each port tried, not once for all attempts.
constexpr auto kProxyStartWait = 30s;
constexpr auto kProxyStopWait = 5s;
constexpr auto kProxyPoll = 20ms;

[[noreturn]] void throw_last_error(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }


}  // namespace

std::string htpasswd_line(const ProxyUser& user) {
  // The password stands between single quotes in the shell command below, and a quote in it would
  // end that string early.
  if (user.password.find('\'') != std::string::npos) throw std::invalid_argument("test password with a quote");
  // printf '%s' passes percent signs and backslashes unchanged and adds no newline. openssl picks
  // a random salt, so the same password gives a different line on each call.
  const std::string command = "printf '%s' '" + user.password + "' | openssl passwd -apr1 -stdin";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw_last_error("popen openssl");
  std::string hash;
  char buf[256];
  while (std::fgets(buf, sizeof buf, pipe) != nullptr) hash += buf;
  // The shell returns the status of the last command in the pipe, so a non-zero value here is
  // openssl's failure.
  if (::pclose(pipe) != 0 || hash.empty()) throw std::runtime_error("openssl passwd failed");
  while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) hash.pop_back();
  return user.name + ':' + hash + '\n';
}

bool program_exists(const std::filesystem::path& program) { return ::access(program.c_str(), X_OK) == 0; }

ProxyProcess::ProxyProcess(std::string_view name) : name_(name), dir_("zd-" + std::string(name)) {}

ProxyProcess::~ProxyProcess() { stop(); }

std::string ProxyProcess::output() const { return read_text_file(dir_.path() / "output.log"); }

// The start log is read only if it exists, because a program that fails early may not have created
// it.
std::string ProxyProcess::start_text() const {
  std::string text = output();
  if (!start_log_.empty() && std::filesystem::exists(dir_.path() / start_log_))
    text += read_text_file(dir_.path() / start_log_);
  return text;
}

void ProxyProcess::throw_output(const std::string& what) const {
  throw std::runtime_error(name_ + ": " + what + ":\n" + start_text());
}

std::uint16_t ProxyProcess::pick_port() { return free_loopback_port(); }

// Returns true once the port accepts, false when the child ended because its port was taken, and
// throws for a missing program, another early exit or a timeout. The port is only picked
// beforehand, not reserved, so losing it is an expected case.
bool ProxyProcess::launch(const Command& command) {
  if (!program_exists(command.program)) throw std::runtime_error(name_ + ": " + command.program + " is missing");
  std::vector<std::string> args = command.args;
  args.insert(args.begin(), command.program);
  pid_ = spawn_child(std::move(args), dir_.path() / "output.log", {}, true);

  const auto deadline = std::chrono::steady_clock::now() + kProxyStartWait;
  for (;;) {
    int status = 0;
    // The child's end is looked for before the port is tried, because a port held by another
    // process may accept connections too.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has reaped the child, so the destructor's stop() must no longer see its pid.
      pid_ = -1;
      const std::string text = start_text();
      // Matches the system's text "Address already in use". Any other reason to exit would fail
      // again on a new port, so it throws.
      if (text.find("in use") != std::string::npos) return false;
      throw_output("exited while starting");
    }
    if (loopback_accepts(port_)) return true;
    if (std::chrono::steady_clock::now() > deadline) {
      // Stopping first lets the error text include what the program wrote while it shut down.
      stop();
      throw_output("did not accept connections on 127.0.0.1:" + std::to_string(port_));
    }
    std::this_thread::sleep_for(kProxyPoll);
  }
}

void ProxyProcess::stop() { stop_child(pid_, kProxyStopWait, true); }

SquidServer::SquidServer() : SquidServer(Options{}) {}

// The order matters: passwd and hosts are written before the ownership change so that it covers
// them, and the start log is named before start(), which searches it when squid exits.
SquidServer::SquidServer(Options options) : ProxyProcess("squid") {
  const auto& dir = folder();
  if (options.user) {
    write_text_file(dir / "passwd", htpasswd_line(*options.user));
  }
  std::string hosts = "127.0.0.1 localhost\n";
  for (const auto& line : options.hosts) hosts += line + '\n';
  write_text_file(dir / "hosts", hosts);
  // squid started as root runs as an unprivileged user, which must be able to write the folder.
  std::string run_as;
  if (::geteuid() == 0) {
    const passwd* pw = ::getpwnam("proxy");
    if (pw == nullptr) pw = ::getpwnam("nobody");
    if (pw == nullptr) throw std::runtime_error("squid: no unprivileged user to run as");
    run_as = pw->pw_name;
    ::chmod(dir.c_str(), 0755);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
      if (::chown(entry.path().c_str(), pw->pw_uid, pw->pw_gid) != 0) throw_last_error("chown");
    // The iterator visits what is in the folder but not the folder itself, which squid needs to
    // own to create its logs and pid file.
    if (::chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) throw_last_error("chown");
  }
  set_start_log("cache.log");
  start([&](std::uint16_t port) {
    const auto p = [&](const char* name) { return (dir / name).string(); };
    // A log left by an attempt whose port was taken would say "in use" again.
    std::filesystem::remove(dir / "cache.log");
    std::ostringstream c;
    c << "http_port 127.0.0.1:" << port << "\n"
      << "visible_hostname zd-test-squid\n"  // never the machine's own name, which may not resolve
      << "pid_filename " << p("squid.pid") << "\n"
      << "cache_log " << p("cache.log") << "\n"
      << "access_log stdio:" << p("access.log") << " squid\n"
      << "coredump_dir " << dir.string() << "\n"
      << "hosts_file " << p("hosts") << "\n"
      << "dns_nameservers 127.0.0.1\n"
      << "cache deny all\n"
      << "cache_mem 8 MB\n"
      << "netdb_filename none\n"
      << "pinger_enable off\n"
      << "shutdown_lifetime 0 seconds\n"
      << "forwarded_for delete\n";
    if (!run_as.empty()) c << "cache_effective_user " << run_as << "\n";
    // Lines with the same acl name add up: with the patterns "a" and "b", an address matching
    // either one is denied.
    for (const std::string& pattern : options.denied) c << "acl denied url_regex " << pattern << "\n";
    // squid applies the first http_access line that matches, so this must precede the allow lines.
    // A denied address gets 403 even when the request has no login.
    if (!options.denied.empty()) c << "http_access deny denied\n";
    if (options.user) {
      c << "auth_param basic program " << kSquidBasicAuth << " " << p("passwd") << "\n"
        << "auth_param basic children 2\n"
        << "auth_param basic realm zd-test\n"
        << "acl login proxy_auth REQUIRED\n"
        << "http_access allow login\n";
    } else {
      c << "http_access allow all\n";
    }
    c << "http_access deny all\n";
    write_text_file(dir / "squid.conf", c.str());
    // A service name of its own: squids of tests running at once would share their memory
    // segments (named after the service) and the second to start would exit.
    return Command{kSquid, {"-N", "-n", "zdsquid" + std::to_string(port), "-f", p("squid.conf")}};
  });
}

SquidServer::~SquidServer() = default;

std::string SquidServer::url() const { return "http://127.0.0.1:" + std::to_string(port()); }

std::string SquidServer::access_log() const { return read_text_file(folder() / "access.log"); }

MicrosocksServer::MicrosocksServer(std::optional<ProxyUser> user) : ProxyProcess("microsocks") {
  start([&](std::uint16_t port) {
    Command command{kMicrosocks, {"-i", "127.0.0.1", "-p", std::to_string(port)}};
    if (user) {
      // The login options are added only for a user; without them microsocks asks for no login.
      command.args.insert(command.args.end(), {"-u", user->name, "-P", user->password});
    }
    return command;
  });
}

MicrosocksServer::~MicrosocksServer() = default;

DanteServer::DanteServer() : ProxyProcess("dante") {
  const auto& dir = folder();
  start([&](std::uint16_t port) {
    std::ostringstream c;
    c << "logoutput: " << (dir / "danted.log").string() << "\n"
      << "internal: 127.0.0.1 port = " << port << "\n"
      << "external: 127.0.0.1\n"
      << "clientmethod: none\n"
      << "socksmethod: none\n";
    // Switching between users needs root, so these lines are left out for an ordinary user.
    if (::geteuid() == 0) c << "user.privileged: root\nuser.unprivileged: nobody\n";
    // dante checks two rule sets: "client pass" admits the TCP connection, "socks pass" the
    // request made over it. Only connect is listed, so bind and UDP requests are refused.
    c << "client pass {\n  from: 127.0.0.1/32 to: 0.0.0.0/0\n  log: error connect disconnect\n}\n"
      << "socks pass {\n  from: 127.0.0.1/32 to: 0.0.0.0/0\n  command: connect\n  log: error connect disconnect\n}\n";
    write_text_file(dir / "danted.conf", c.str());
    return Command{kDanted, {"-f", (dir / "danted.conf").string(), "-p", (dir / "danted.pid").string(), "-N", "1"}};
  });
}

DanteServer::~DanteServer() = default;

std::string DanteServer::log() const { return read_text_file(folder() / "danted.log"); }

}  // namespace fixture
