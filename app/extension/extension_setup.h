#pragma once
// The browser-extension set-up window's state: the installed browsers (read once when it opens),
// which browsers' extensions have talked to the host, whether the host is registered with the
// browsers, refreshed each second and after a registration run; the registration run itself
// ("zarodownload-nmhost --register" beside the program, one at a time) and the window's opening.

#include <atomic>
#include <functional>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ipc/installed_browsers.h"

namespace app {
struct App;
}

namespace extension {

struct ExtensionSetup {
  std::vector<browsers::InstalledBrowser> browsers;  // one nameless row when none was found
  std::vector<std::string> seen_browsers;
  std::chrono::steady_clock::time_point refreshed_at{};
  std::uint64_t generation_seen = 0;
  bool extension_seen = false;
  bool registered = false;
};

// The state for a window opening now.
[[nodiscard]] ExtensionSetup new_extension_setup();
// Reads the marker file and the registration again when a second has passed or a registration
// run ended since the last look.
void refresh(ExtensionSetup& setup, std::chrono::steady_clock::time_point now);

// The name the host records for a browser's extension ("Brave" is "Brave Browser"; the browsers
// that present themselves as Chrome are "Google Chrome").
[[nodiscard]] std::string recorded_name(std::string_view browser);
[[nodiscard]] bool connected(const ExtensionSetup& setup, std::string_view browser);
// The add-on store page for a browser's row: the Firefox store for the Firefox family, the
// Chromium store when the build has one; none otherwise.
[[nodiscard]] std::optional<std::string> store_page(std::string_view browser);
// Whether the build names the extension's page in the Chromium add-on store.
[[nodiscard]] bool has_chromium_store_page();
// What a row's button opens: its store page, else the guide's help page in `language`.
[[nodiscard]] std::string row_target(std::string_view browser, std::string_view language);

// Starts "zarodownload-nmhost --register" on a thread of its own ("set-up") unless a run is under
// way; `wake` is called when it ended. False when none was started.
bool start_setup(std::function<void()> wake);
[[nodiscard]] bool setup_busy();
[[nodiscard]] std::uint64_t setup_generation();

// Opens the window (the show request "extension"); an open one is replaced.
void open_extension_setup(app::App& app);
// Once per run, when the language question was answered: the window opens by itself while no
// extension ever connected, the integration is on, the copy is installed and the user did not
// say "Don't ask again". Not in the off-screen test mode.
void offer_extension_setup(app::App& app);

}  // namespace extension
