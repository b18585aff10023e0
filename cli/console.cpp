#include "cli/console.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace cli {

// The standard streams are written with their file descriptors rather than through std::cout and
// std::cerr: a program that holds the C++ runtime's standard streams starts them and the standard
// locale with its facets before main (std::ios_base::Init), fifty thousand instructions and a few
// pages of every command's start, for writes that are one system call each either way. Nothing else
// in command-line mode writes to standard output through the C library, so what reaches it comes in
// the same order.
Console& Console::standard() {
  static Console console(STDOUT_FILENO, STDERR_FILENO);
  return console;
}

std::optional<std::error_code> Console::write(Sink& sink, std::string_view text) {
  if (sink.stream != nullptr) {
    std::ostream& stream = *sink.stream;
    errno = 0;
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.flush();
    std::optional<std::error_code> failure;
    if (!stream) {
      const int code = errno;
      failure = code != 0 ? std::error_code(code, std::generic_category()) : make_error_code(std::errc::io_error);
    }
    stream.clear();
    return failure;
  }
  while (!text.empty()) {
    const ssize_t wrote = ::write(sink.fd, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return std::error_code(errno, std::generic_category());
    if (wrote == 0) return make_error_code(std::errc::io_error);
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return std::nullopt;
}

void Console::out(std::string_view text) {
  std::lock_guard lock(out_lock_);
  const auto failure = write(out_, text);
  if (failure && !out_failure_) out_failure_ = failure;
}

std::optional<std::error_code> Console::out_failure() {
  std::lock_guard lock(out_lock_);
  return out_failure_;
}

void Console::err(std::string_view text) {
  std::lock_guard lock(err_lock_);
  (void)write(err_, text);
}

void Console::print_json(const nlohmann::json& value) { out(json_line(value) + "\n"); }

std::string json_line(const nlohmann::json& value) {
  // nlohmann::json keeps object members in a std::map: ascending byte order of the keys.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace cli
