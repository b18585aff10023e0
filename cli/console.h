#pragma once
// Where command-line mode writes: standard output for results, progress and JSON lines, standard
// error for errors. Every write takes the stream's lock, so lines of concurrent tasks never mix.
// A write that fails is not retried and its caller goes on, but the first failure on standard
// output is kept: the command's end reports it (out_failure). Safe from any thread.

#include <nlohmann/json_fwd.hpp>

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

namespace cli {

class Console {
 public:
  Console(std::ostream& out, std::ostream& err) : out_{&out}, err_{&err} {}
  // The process's standard output and error, written with their file descriptors.
  static Console& standard();

  // Writes and flushes standard output.
  void out(std::string_view text);
  void err(std::string_view text);
  // One compact JSON line on standard output, members in ascending byte order of their keys.
  void print_json(const nlohmann::json& value);
  // The system's error of the first write or flush on standard output that failed, if one did
  // (std::errc::io_error when the system gave none).
  [[nodiscard]] std::optional<std::error_code> out_failure();

 private:
  // Where one of the two goes: a stream, or where there is none a file descriptor written directly.
  struct Sink {
    std::ostream* stream = nullptr;
    int fd = -1;
  };
  Console(int out_fd, int err_fd) : out_{nullptr, out_fd}, err_{nullptr, err_fd} {}
  // Writes all of `text` and flushes it; the error, when that failed.
  static std::optional<std::error_code> write(Sink& sink, std::string_view text);

  Sink out_;
  Sink err_;
  std::mutex out_lock_;
  std::mutex err_lock_;
  std::optional<std::error_code> out_failure_;  // under out_lock_
};

// The compact one-line form print_json writes (without the line feed); invalid UTF-8 in strings is
// replaced by U+FFFD.
[[nodiscard]] std::string json_line(const nlohmann::json& value);

}  // namespace cli
