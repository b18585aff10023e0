/*
 * Sorts starts by their arguments and tries to pass a windowed one to the running instance.
 * handed_over_in_front takes out the data option, builds a request from the rest and sends it, and
 * any step that does not succeed returns false.
 */
#include "startup/front_hand_off.h"

#include "startup/data_option.h"
#include "startup/windowed_request.h"
#include "ipc/channel_client.h"
#include "ipc/data_folder.h"

#include <algorithm>
#include <string_view>

namespace startup {

namespace {

// The starts the full program reads before the windowed one.
bool is_windowed_start(const std::vector<std::string>& args) {
  // Counts only as the first argument, while the flags below count anywhere.
  if (args.size() >= 2 && args[1] == "--forget-sign-ins") return false;
  return std::none_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg == "--headless" || arg == "--crash-monitor";
  });
}

bool has_arg(const std::vector<std::string>& args, std::string_view wanted) {
  return std::find(args.begin(), args.end(), wanted) != args.end();
}

}  // namespace

bool is_service_start(const std::vector<std::string>& args) {
  if (args.size() >= 2 && args[1] == "--forget-sign-ins") return false;
  return has_arg(args, "--headless") && !has_arg(args, "--crash-monitor");
}

bool handed_over_in_front(const std::vector<std::string>& args) {
  if (!is_windowed_start(args)) return false;
  const auto data_option = take_data_option(args);
  // A bad --data is not reported here, only answered with false.
  if (!data_option) return false;
  // Must come before the send, which then runs with the chosen folder set.
  if (data_option->folder) ipc::set_data_dir(*data_option->folder);
  const auto request = windowed_request(data_option->rest);
  if (request.updated) return false;
  return ipc::send_launch_request(request.to_send).has_value();
}

}  // namespace startup
