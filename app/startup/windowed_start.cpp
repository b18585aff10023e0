#include "app/startup/windowed_start.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "core/ascii.h"
#include "ipc/channel_client.h"
#include "ipc/data_folder.h"
#include "ipc/instance_lock.h"
#include "ipc/launch_request.h"

namespace startup {

namespace {

using namespace std::chrono_literals;

bool is_updated_switch(const std::string& arg) {
  constexpr std::string_view kSwitch = "/updated";
  if (arg.size() != kSwitch.size()) return false;
  for (std::size_t i = 0; i < arg.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(arg[i])) != kSwitch[i]) return false;
  return true;
}

// After an update the old instance may still be closing: its lock is polled for up to 20 s.
std::optional<ipc::InstanceLock> wait_for_old_instance() {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (auto lock = ipc::lock_instance()) return lock;
    if (std::chrono::steady_clock::now() - start > 20s) return std::nullopt;
    std::this_thread::sleep_for(200ms);
  }
}

bool is_relative_torrent_file(const std::string& text) {
  return text.find("://") == std::string::npos && ascii::lower(text).ends_with(".torrent") &&
         !std::filesystem::path(text).is_absolute();
}

void say(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

int run_windowed(const std::vector<std::string>& args) {
  const std::vector<std::string> arguments(args.begin() + (args.empty() ? 0 : 1), args.end());
  const auto request = ipc::parse_launch_args(arguments);
  ipc::LaunchRequest to_send = request.value_or(ipc::LaunchRequest{});
  // A .torrent file named relative to this process's folder means nothing to the running program.
  if (to_send.url && is_relative_torrent_file(*to_send.url)) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(*to_send.url, ec);
    if (!ec) to_send.url = absolute.string();
  }

  const auto data_dir = ipc::data_dir();
  // An empty VORQ_DATA_DIR names no folder either.
  if (!data_dir || data_dir->empty()) {
    say("No data folder: set VORQ_DATA_DIR to the folder Zaro Download keeps its list in.\n");
    return 1;
  }

  std::optional<ipc::InstanceLock> lock;
  bool updated = false;
  for (const auto& arg : args) updated = updated || is_updated_switch(arg);
  if (updated) {
    lock = wait_for_old_instance();
  } else {
    const auto handed = ipc::send_launch_request(to_send);
    if (handed) return 0;
    // There is no instance to tell to exit, and none is started for it.
    if (request && request->exit) return 0;
    lock = ipc::lock_instance();
  }
  if (!lock) {
    // Another process holds the data folder: it gets the request, or the user learns why not.
    const auto failure = ipc::hand_off_with_retries(to_send, 10s);
    if (!failure) return 0;
    say(fmt::format("Another Zaro Download uses the data folder {} but did not take the request ({}).\n",
                    data_dir->string(), *failure));
    return 1;
  }
  say("zarodownload: the window is not available yet; run `zarodownload --headless` and drive it with "
      "zarodownload-cli, or use `zarodownload-cli get <address>`.\n");
  return 1;
}

}  // namespace startup
