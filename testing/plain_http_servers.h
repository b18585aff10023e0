#pragma once
// HTTP servers that send a file only whole, from its start (no ranges), on 127.0.0.1: Python's
// `http.server` (HTTP/1.0) and lighttpd with its range requests switched off. Each serves a fresh
// temporary folder and is stopped (SIGTERM, then SIGKILL) by its destructor; the child gets
// SIGKILL when the constructing thread exits, so build it on a thread that outlives it.
// Constructors throw std::runtime_error with the server's output when it can't start.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "testing/temp_folder.h"

namespace fixture {

// /usr/bin/python3's http.server. With `bytes_per_second` 0 it is `python3 -m http.server` as it
// is; otherwise its own request handler sends each file at about that rate (the same answers,
// paced), so that a test can act while a download is under way.
class PythonHttpServer {
 public:
  struct Options {
    std::uint64_t bytes_per_second = 0;
  };
  [[nodiscard]] static bool installed();

  PythonHttpServer();
  explicit PythonHttpServer(Options options);
  ~PythonHttpServer();
  PythonHttpServer(const PythonHttpServer&) = delete;
  PythonHttpServer& operator=(const PythonHttpServer&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }  // served folder
  // "http://127.0.0.1:PORT/path"; a missing leading '/' is added.
  [[nodiscard]] std::string url(std::string_view path) const;

 private:
  Options options_;
  TempFolder folder_{"zd-python-http"};
  std::filesystem::path prefix_ = folder_.path(), root_ = prefix_ / "www";
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// /usr/sbin/lighttpd in the foreground with `server.range-requests = "disable"`, each connection
// limited to `kbytes_per_second` (0: no limit).
class LighttpdServer {
 public:
  struct Options {
    std::uint64_t kbytes_per_second = 0;
  };
  [[nodiscard]] static bool installed();

  LighttpdServer();
  explicit LighttpdServer(Options options);
  ~LighttpdServer();
  LighttpdServer(const LighttpdServer&) = delete;
  LighttpdServer& operator=(const LighttpdServer&) = delete;

  [[nodiscard]] const std::filesystem::path& root() const { return root_; }
  [[nodiscard]] std::string url(std::string_view path) const;

 private:
  void write_config() const;

  Options options_;
  TempFolder folder_{"zd-lighttpd"};
  std::filesystem::path prefix_ = folder_.path(), root_ = prefix_ / "www";
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace fixture
