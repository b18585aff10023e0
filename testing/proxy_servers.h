#pragma once
// Real proxy servers for tests, each on a free 127.0.0.1 port with its configuration and logs in a
// fresh temporary folder: squid (HTTP proxy, optional Basic login), microsocks (SOCKS5, optional
// user name and password) and dante (SOCKS4/5 without a login). The constructor returns once the
// port accepts connections; the destructor stops the process (and its helpers) and removes the
// folder. Build them on a thread that outlives them (the child dies with the thread that made it).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

#include "testing/temp_folder.h"

namespace fixture {

// One child process in its own process group, stopped with SIGTERM, then SIGKILL, and reaped.
class ProxyProcess {
 public:
  ProxyProcess(const ProxyProcess&) = delete;
  ProxyProcess& operator=(const ProxyProcess&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] const std::filesystem::path& folder() const { return dir_.path(); }
  // What the program wrote to stdout and stderr so far.
  [[nodiscard]] std::string output() const;

 protected:
  explicit ProxyProcess(std::string_view name);
  ~ProxyProcess();
  // Writes the configuration for `port` (called again with another port when one is lost) and
  // gives the command line; `program` must exist.
  struct Command {
    std::string program;
    std::vector<std::string> args;
  };
  // Starts the command on a free port; throws std::runtime_error with the output when the program
  // exits or does not accept connections within 30 s.
  template <class MakeCommand>
  void start(MakeCommand make) {
    for (int attempt = 1;; ++attempt) {
      port_ = pick_port();
      if (launch(make(port_))) return;
      if (attempt == 5) throw_output("found no free port");
    }
  }
  [[noreturn]] void throw_output(const std::string& what) const;
  void stop();
  // A log of the program's own in the folder that it writes its start's errors to (squid's
  // cache.log: a port already taken is said there, not on stderr).
  void set_start_log(std::string name) { start_log_ = std::move(name); }

 private:
  static std::uint16_t pick_port();
  bool launch(const Command& command);  // false when the port was taken meanwhile

  std::string name_;
  TempFolder dir_;  // removed after the child has stopped
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  std::string start_log_;
  // The output and the start log.
  [[nodiscard]] std::string start_text() const;
};

// True when the program file exists and is executable.
[[nodiscard]] bool program_exists(const std::filesystem::path& program);

inline constexpr const char* kSquid = "/usr/sbin/squid";
inline constexpr const char* kSquidBasicAuth = "/usr/lib/squid/basic_ncsa_auth";
inline constexpr const char* kMicrosocks = "/usr/bin/microsocks";
inline constexpr const char* kDanted = "/usr/sbin/danted";

struct ProxyUser {
  std::string name;
  std::string password;
};

// An htpasswd line with an Apache MD5 hash, made by the openssl tool (a password without quotes).
[[nodiscard]] std::string htpasswd_line(const ProxyUser& user);

// squid in the foreground (-N). With a user, every request needs that Basic login (407 without).
// `hosts` lines ("127.0.0.1 name") answer the names squid looks up itself. Requests whose address
// matches one of `denied` (regular expressions) squid refuses itself, with its 403 error page.
class SquidServer : public ProxyProcess {
 public:
  struct Options {
    std::optional<ProxyUser> user{};
    std::vector<std::string> hosts{};
    std::vector<std::string> denied{};
  };
  SquidServer();
  explicit SquidServer(Options options);
  ~SquidServer();

  // "http://127.0.0.1:PORT" without the login.
  [[nodiscard]] std::string url() const;
  // access.log as written so far (squid writes a line when a request ends).
  [[nodiscard]] std::string access_log() const;
};

// microsocks: SOCKS5; with a user, RFC 1929 user name and password are required. Its output has a
// line "client[n] 127.0.0.1: connected to HOST:PORT" for every connection it makes.
class MicrosocksServer : public ProxyProcess {
 public:
  explicit MicrosocksServer(std::optional<ProxyUser> user = std::nullopt);
  ~MicrosocksServer();
};

// dante: SOCKS4 (the client's user id is taken as sent) and SOCKS5 without authentication. Its log
// has a "tcp/connect" line with the target's address and port for every connection it makes.
class DanteServer : public ProxyProcess {
 public:
  DanteServer();
  ~DanteServer();
  [[nodiscard]] std::string log() const;
};

}  // namespace fixture
