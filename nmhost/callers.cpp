/*
 * Decides from the command line whether the host was started by the program's own extension:
 * accepted_caller compares the first argument with the origins built from known_extension_ids,
 * then the second with the Firefox id.
 */
#include "nmhost/callers.h"

#include <algorithm>

namespace nmhost {

bool is_extension_id(std::string_view id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

std::vector<std::string> known_extension_ids() {
  std::vector<std::string> ids{std::string(kExtensionId)};
  for (const std::string_view store : {kEdgeAddonsId, kOperaAddonsId, kChromeStoreId}) {
    // A placeholder fails the length and letter test, so it adds no accepted origin.
    if (is_extension_id(store)) ids.emplace_back(store);
  }
  return ids;
}

std::string chrome_origin(std::string_view id) { return "chrome-extension://" + std::string(id) + "/"; }

bool accepted_caller(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  for (const auto& id : known_extension_ids()) {
    if (arguments[0] == chrome_origin(id)) return true;
  }
  return arguments.size() >= 2 && arguments[1] == kFirefoxAddonId;
}

}  // namespace nmhost
