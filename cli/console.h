#pragma once
// Where command-line mode writes: standard output for results, progress and JSON lines, standard
// error for errors. Every write takes the stream's lock, so lines of concurrent tasks never mix.
// Write failures are ignored. Safe from any thread.

#include <nlohmann/json_fwd.hpp>

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace cli {

class Console {
 public:
  Console(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  // std::cout and std::cerr.
  static Console& standard();

  // Writes and flushes standard output.
  void out(std::string_view text);
  void err(std::string_view text);
  // One compact JSON line on standard output, members in ascending byte order of their keys.
  void print_json(const nlohmann::json& value);

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::mutex out_lock_;
  std::mutex err_lock_;
};

// The compact one-line form print_json writes (without the line feed); invalid UTF-8 in strings is
// replaced by U+FFFD.
[[nodiscard]] std::string json_line(const nlohmann::json& value);

}  // namespace cli
