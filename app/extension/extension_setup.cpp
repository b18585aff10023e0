/*
 * Keeps a snapshot for the set-up window and runs the registration beside it. The worker thread
 * never touches the snapshot: it clears the busy flag, raises a generation counter and calls
 * `wake`, and the next refresh notices the new number and reads the state again. The two atomics
 * are shared by the whole process, so the limit of one run holds across windows. The automatic
 * offer ends in the same opening step as an explicit request.
 */
#include "app/extension/extension_setup.h"

#include <pthread.h>

#include <algorithm>
#include <thread>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/help/help_pages.h"
#include "process/process_values.h"
#include "core/log.h"
#include "ipc/browser_order.h"
#include "ipc/browser_table.h"
#include "ipc/data_folder.h"
#include "nmhost/registration.h"
#include "platform/run_program.h"

namespace extension {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::atomic<bool> g_busy{false};
std::atomic<std::uint64_t> g_generation{0};

constexpr auto kRegisterLimit = 20s;

// Goes to the stored records on each call, which is why refresh limits how often it runs. The list
// is cleared first so that browsers do not pile up.
void read_flags(ExtensionSetup& setup) {
  setup.extension_seen = ipc::extension_seen_exists();
  setup.seen_browsers.clear();
  for (const auto& [browser, version] : ipc::read_extension_seen()) setup.seen_browsers.push_back(browser);
  setup.registered = nmhost::registered_messaging_host().state == nmhost::HostRegistration::State::Working;
}

std::optional<fs::path> host_program() {
  std::error_code ec;
  // The link names the running program itself, so the helper is found beside it whatever the
  // working directory or PATH.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !self.has_parent_path()) return std::nullopt;
  return self.parent_path() / "zarodownload-nmhost";
}

}  // namespace

ExtensionSetup new_extension_setup() {
  ExtensionSetup setup;
  setup.browsers = browsers::installed_browsers();
  browsers::sort_by_rank(setup.browsers, &browsers::InstalledBrowser::name);
  // One default row keeps the window from being empty; its blank name belongs to no known family
  // in store_page.
  if (setup.browsers.empty()) setup.browsers.push_back({});
  read_flags(setup);
  setup.refreshed_at = std::chrono::steady_clock::now();
  return setup;
}

// Meant to be called often: within a second of the last read it costs one atomic load, unless a
// run has ended meanwhile.
void refresh(ExtensionSetup& setup, std::chrono::steady_clock::time_point now) {
  bool again = now - setup.refreshed_at >= 1s;
  if (!again) {
    const std::uint64_t generation = g_generation.load();
    again = generation != setup.generation_seen;
    setup.generation_seen = generation;
  }
  if (!again) return;
  setup.refreshed_at = now;
  read_flags(setup);
}

// Several browsers share one recorded name, so a record of "Google Chrome" makes connected() true
// for Vivaldi, Arc and Chromium alike.
std::string recorded_name(std::string_view browser) {
  if (browser == "Brave") return "Brave Browser";
  for (const std::string_view chrome_like : {"Arc", "Helium", "Vivaldi", "Thorium", "Chromium"}) {
    if (browser == chrome_like) return "Google Chrome";
  }
  return std::string(browser);
}

bool connected(const ExtensionSetup& setup, std::string_view browser) {
  const std::string name = recorded_name(browser);
  return std::ranges::find(setup.seen_browsers, name) != setup.seen_browsers.end();
}

std::optional<std::string> store_page(std::string_view browser) {
  const auto known = browsers::by_name(browser);
  if (known && known->family == browsers::BrowserFamily::Firefox) return std::string(ZD_FIREFOX_STORE_PAGE);
  const std::string_view chromium = ZD_CHROMIUM_STORE_PAGE;
  if (!chromium.empty()) return std::string(chromium);
  return std::nullopt;
}

bool has_chromium_store_page() { return !std::string_view(ZD_CHROMIUM_STORE_PAGE).empty(); }

std::string row_target(std::string_view browser, std::string_view language) {
  if (auto page = store_page(browser)) return *page;
  return help::help_page_location("guide-catch-browser-downloads.md", language);
}

bool start_setup(std::function<void()> wake) {
  // The exchange tests and claims the flag in one step, so of two simultaneous callers only one
  // starts a thread.
  if (g_busy.exchange(true)) return false;
  try {
    std::thread([wake = std::move(wake)] {
      pthread_setname_np(pthread_self(), "set-up");
      // True from start_setup means only that the thread started. A missing host path or a failed
      // command still ends the run normally, and the outcome shows in the registration state read
      // afterwards.
      if (const auto host = host_program()) {
        if (!platform::run_and_wait({host->string(), "--register"}, kRegisterLimit)) {
          logging::get("zarodownload::extension").warn("browser integration: {} --register failed", host->string());
        }
      }
      // Cleared before the counter goes up, so whoever sees the new generation no longer sees this
      // run as busy.
      g_busy.store(false, std::memory_order_release);
      g_generation.fetch_add(1);
      // Runs on the worker thread, possibly after the window has closed, so it must not rely on
      // the window's state.
      if (wake) wake();
    }).detach();
  } catch (const std::system_error&) {
    // No thread exists to clear the flag in this case; left set, it would refuse every later run.
    g_busy.store(false);
    return false;
  }
  return true;
}

bool setup_busy() { return g_busy.load(); }
std::uint64_t setup_generation() { return g_generation.load(); }

void open_extension_setup(app::App& app) { app.slots->extension_setup = new_extension_setup(); }

void offer_extension_setup(app::App& app) {
  if (app.slots->extension_offered || process::offscreen()) return;
  // Under the test driver the offer would stand over the main window of every program test: it
  // comes only to the tests that ask for it.
  if (process::test_driver() && !process::test_switch("VORQ_TEST_EXTENSION")) return;
  // The returns up to here leave the offer open, so a later call can still make it. Once
  // extension_offered is set below, the decision stands for this run, even if the remaining checks
  // turn the offer down.
  if (!app.settings.language_asked || app.slots->language_chooser || app.slots->language_window) return;
  // The first start's offers come one at a time: this one after the video helpers' is answered.
  if (app.slots->helpers_prompt) return;
  app.slots->extension_offered = true;
  if (app.settings.extension_never_ask || !app.settings.advanced_integration) return;
  if (ipc::portable_data_dir() || ipc::extension_seen_exists()) return;
  open_extension_setup(app);
}

}  // namespace extension
