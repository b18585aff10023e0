#include "cli/console.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <iostream>
#include <system_error>

namespace cli {

Console& Console::standard() {
  static Console console(std::cout, std::cerr);
  return console;
}

void Console::out(std::string_view text) {
  std::lock_guard lock(out_lock_);
  errno = 0;
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
  if (!out_ && !out_failure_) {
    const int code = errno;
    out_failure_ = code != 0 ? std::error_code(code, std::generic_category()) : make_error_code(std::errc::io_error);
  }
  out_.clear();
}

std::optional<std::error_code> Console::out_failure() {
  std::lock_guard lock(out_lock_);
  return out_failure_;
}

void Console::err(std::string_view text) {
  std::lock_guard lock(err_lock_);
  err_.write(text.data(), static_cast<std::streamsize>(text.size()));
  err_.flush();
  err_.clear();
}

void Console::print_json(const nlohmann::json& value) { out(json_line(value) + "\n"); }

std::string json_line(const nlohmann::json& value) {
  // nlohmann::json keeps object members in a std::map: ascending byte order of the keys.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace cli
