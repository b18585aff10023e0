/*
 * Finds out which browsers' cookies can be offered, by looking for their profile folders. A single
 * table gives the keys, their order and the folders, so the list of known keys and the search
 * can't drift apart.
 */
#include "tools/process/cookie_browsers.h"

#include <array>
#include <system_error>

#include "ipc/data_folder.h"

namespace proc {
namespace {

namespace fs = std::filesystem;

// `none` marks a browser that has no folder to look for here.
enum class Base { home, config, none };

struct BrowserFolder {
  std::string_view key;
  Base base;
  std::string_view folder;  // under the base
};

constexpr std::array<BrowserFolder, 9> kBrowsers{{
    {"firefox", Base::home, ".mozilla/firefox"},
    {"chrome", Base::config, "google-chrome"},
    {"edge", Base::config, "microsoft-edge"},
    {"brave", Base::config, "BraveSoftware/Brave-Browser"},
    {"opera", Base::config, "opera"},
    {"vivaldi", Base::config, "vivaldi"},
    {"chromium", Base::config, "chromium"},
    {"whale", Base::config, "naver-whale"},
    {"safari", Base::none, ""},
}};

// Built from the table at compile time, so the span handed out stays valid for the whole run.
constexpr std::array<std::string_view, 9> kKeys = [] {
  std::array<std::string_view, 9> keys{};
  for (std::size_t i = 0; i < kBrowsers.size(); ++i) keys[i] = kBrowsers[i].key;
  return keys;
}();

// A folder that can't be examined counts as absent instead of throwing.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

std::span<const std::string_view> known_cookie_browsers() { return kKeys; }

std::vector<std::string> cookie_browsers(const std::optional<fs::path>& home, const std::optional<fs::path>& config_home) {
  std::vector<std::string> found;
  for (const BrowserFolder& b : kBrowsers) {
    // The pointer is null for Base::none, and the optional it points to may be empty; both mean
    // the browser is not present.
    const std::optional<fs::path>* base = b.base == Base::home ? &home : b.base == Base::config ? &config_home : nullptr;
    const bool present = base && *base && is_folder(**base / b.folder);
    // Chromium is added even without a folder, so the result is not empty.
    if (present || b.key == "chromium") found.emplace_back(b.key);
  }
  return found;
}

std::vector<std::string> cookie_browsers() { return cookie_browsers(ipc::profile_dir(), ipc::user_config_home()); }

}  // namespace proc
