#include "cli/console.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace cli {

Console& Console::standard() {
  static Console console(std::cout, std::cerr);
  return console;
}

void Console::out(std::string_view text) {
  std::lock_guard lock(out_lock_);
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.flush();
  out_.clear();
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
