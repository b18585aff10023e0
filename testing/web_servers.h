#pragma once
// Small real web servers for tests, each on a free 127.0.0.1 port serving a folder of its own:
// busybox httpd (labels its parts text/html, ignores If-Range), python3's http.server (HTTP/1.0, no
// ranges at all), lighttpd with its range requests switched off and a private apache2 with its own
// configuration that asks for a Digest or a Basic login.
// Built on ProxyProcess: the constructor returns once the port accepts connections, the
// destructor stops the server and removes the folder; build them on a thread that outlives them.

#include "testing/proxy_servers.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fixture {

inline constexpr const char* kBusybox = "/usr/bin/busybox";
inline constexpr const char* kPython3 = "/usr/bin/python3";
inline constexpr const char* kApache = "/usr/sbin/apache2";
inline constexpr const char* kLighttpd = "/usr/sbin/lighttpd";

// A server of the files in root(); its output holds a line per request (see requests()).
class WebServer : public ProxyProcess {
 public:
  [[nodiscard]] std::filesystem::path root() const { return folder() / "www"; }
  // "http://127.0.0.1:PORT/path"; a missing leading '/' is added.
  [[nodiscard]] std::string url(std::string_view path) const;

 protected:
  explicit WebServer(std::string_view name);
};

// busybox httpd in the foreground, verbose: one "response:STATUS" line per answer in output().
class BusyboxHttpd : public WebServer {
 public:
  BusyboxHttpd();
  ~BusyboxHttpd();
  // The answers with that status so far.
  [[nodiscard]] std::size_t answers(int status) const;
};

// python3 -m http.server: one "GET /path" log line per request in output(). With
// `bytes_per_second` its own request handler sends each file at about that rate (the same answers,
// paced), so that a test can act while a download is under way.
class PythonHttpServer : public WebServer {
 public:
  struct Options {
    std::uint64_t bytes_per_second = 0;
  };
  [[nodiscard]] static bool installed();
  PythonHttpServer() : PythonHttpServer(Options{}) {}
  explicit PythonHttpServer(Options options);
  ~PythonHttpServer();
  [[nodiscard]] std::size_t requests(std::string_view path) const;
};

// lighttpd in the foreground with `server.range-requests = "disable"`, each connection limited to
// `kbytes_per_second` (0: no limit).
class LighttpdServer : public WebServer {
 public:
  struct Options {
    std::uint64_t kbytes_per_second = 0;
  };
  [[nodiscard]] static bool installed();
  LighttpdServer() : LighttpdServer(Options{}) {}
  explicit LighttpdServer(Options options);
  ~LighttpdServer();
};

// apache2 -X with its own configuration: root()/digest/ asks for a Digest login, root()/basic/ for
// a Basic one, both for `user` (realm "zd-test"); the rest is open. Its forensic log holds every
// request with all of its headers.
class ApacheServer : public WebServer {
 public:
  explicit ApacheServer(ProxyUser user);
  ~ApacheServer();
  // The request lines and headers of every request, one line each: "+id|GET /path HTTP/1.1|Name:value|...".
  [[nodiscard]] std::string forensic_log() const;
};

}  // namespace fixture
