#include "ipc/launch_request.h"
#include "core/ascii.h"

#include "core/url.h"
#include "ipc/internal/text.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace ipc {
namespace {

// A desktop launcher hands a local file over as a file: address ("file:///home/u/a%20b.torrent",
// also with the host "localhost"); the program takes paths.
std::optional<std::string> local_path_of(std::string_view arg) {
  constexpr std::string_view kScheme = "file://";
  if (arg.size() < kScheme.size() || ascii::lower(arg.substr(0, kScheme.size())) != kScheme) return std::nullopt;
  std::string_view rest = arg.substr(kScheme.size());
  if (ascii::lower(rest.substr(0, 10)) == "localhost/") rest.remove_prefix(9);
  if (!rest.starts_with('/')) return std::nullopt;
  return url::percent_decode(rest);
}

// A screen request as the running program compares it: lower-cased, except the file path a
// "theme-add" names, which keeps its letters and is made absolute here, where it was typed (the
// running program may work in another folder).
std::string screen_name(std::string_view show) {
  constexpr std::string_view kThemeAdd = "theme-add:";
  const std::string lower = ascii::lower(show);
  if (!lower.starts_with(kThemeAdd) || show.size() == kThemeAdd.size()) return lower;
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(std::string(show.substr(kThemeAdd.size())), ec);
  return std::string(kThemeAdd) + (ec ? std::string(show.substr(kThemeAdd.size())) : file.string());
}

// A web or FTP address, its scheme in lower case.
bool is_download_address(std::string_view lower) {
  for (const std::string_view scheme : {"http://", "https://", "ftp://", "ftps://"}) {
    if (lower.starts_with(scheme) && lower.size() > scheme.size()) return true;
  }
  return false;
}

}  // namespace

bool is_automation(const LaunchRequest& request) {
  return request.query || request.api || request.action || request.pair;
}

std::optional<LaunchRequest> parse_launch_args(const std::vector<std::string>& arguments) {
  LaunchRequest request;
  bool recognised = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg.empty()) continue;
    const std::size_t start = arg.find_first_not_of("-/");
    const std::string word = start == std::string::npos ? std::string() : ascii::lower(arg.substr(start));

    // A switch with a value takes the next argument, whatever it looks like.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    bool is_switch = true;
    if (word == "startup") {
      request.startup = true;
    } else if (word == "exit") {
      request.exit = true;
    } else if (word == "show") {
      request.show = value();
      if (request.show) request.show = screen_name(*request.show);
    } else if (word == "a") {
      request.later = true;
    } else if (word == "d") {
      request.url = value();
    } else if (word == "f") {
      request.name = value();
    } else if (word == "n") {
      request.silent = true;
    } else if (word == "p") {
      request.dir = value();
    } else if (word == "s") {
      request.start_queue = true;
    } else if (word != "h" && word != "q") {
      is_switch = false;
    }
    if (is_switch) {
      recognised = true;
      continue;
    }
    const std::string lower = ascii::lower(arg);
    if (lower.starts_with("magnet:") || lower.ends_with(".torrent")) {
      request.url = local_path_of(arg).value_or(arg);
      recognised = true;
    } else if (is_download_address(lower)) {
      // An address typed or pasted after the program's name asks for its download, as `-d` does.
      request.url = arg;
      recognised = true;
    }
  }
  if (!recognised) return std::nullopt;
  return request;
}

}  // namespace ipc
