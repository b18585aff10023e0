/*
 * Splits the command line into the request as parsed and the copy to send, which differ only in a
 * default for no request and in an absolute torrent path.
 */
#include "startup/windowed_request.h"

#include "core/ascii.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace startup {

namespace {

bool is_updated_switch(const std::string& arg) { return ascii::lower(arg) == "/updated"; }

bool is_relative_torrent_file(const std::string& text) {
  return text.find("://") == std::string::npos && ascii::lower(text).ends_with(".torrent") &&
         !std::filesystem::path(text).is_absolute();
}

}  // namespace

WindowedRequest windowed_request(const std::vector<std::string>& args) {
  WindowedRequest out;
  // With `args` empty the offset is 0, as begin() + 1 would run past the end.
  const std::vector<std::string> arguments(args.begin() + (args.empty() ? 0 : 1), args.end());
  out.parsed = ipc::parse_launch_args(arguments);
  out.to_send = out.parsed.value_or(ipc::LaunchRequest{});
  // A .torrent file named relative to this process's folder means nothing to the running program.
  if (out.to_send.url && is_relative_torrent_file(*out.to_send.url)) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(*out.to_send.url, ec);
    // On an error the path stays as typed; `parsed` keeps the relative text either way.
    if (!ec) out.to_send.url = absolute.string();
  }
  for (const auto& arg : arguments) out.updated = out.updated || is_updated_switch(arg);
  return out;
}

}  // namespace startup
