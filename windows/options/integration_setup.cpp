/*
 * Registers the host program with the browsers on a detached worker, so the calling frame does not
 * wait for the file work. Caller and worker meet in two atomics, a busy flag and a count of ended
 * runs.
 */
#include "windows/options/integration_setup.h"

#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "core/log.h"
#include "ipc/browser_table.h"
#include "ipc/data_folder.h"
#include "nmhost/registration.h"
#include "ui/window/window_shell.h"

namespace options {
namespace {

std::atomic<bool> g_busy{false};
std::atomic<std::uint64_t> g_generation{0};

void register_with_browsers() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto home = ipc::profile_dir();
  const auto config = ipc::user_config_home();
  // Without a program path, profile or configuration folder nothing is registered or logged, yet
  // the worker still counts the run as ended.
  if (ec || !home || !config) return;
  const nmhost::RegistrationPlaces places{.host = self.parent_path() / "zarodownload-nmhost",
                                          .folders = browsers::manifest_folders(*home, *config)};
  const auto done = nmhost::register_host(places);
  auto log = logging::get("zarodownload::extension");
  if (done) {
    log.info("browser integration: {}", *done);
  } else {
    log.warn("browser integration: set-up failed: {}", done.error());
  }
}

}  // namespace

void start_browser_setup() {
  if (g_busy.exchange(true, std::memory_order_acq_rel)) return;
  try {
    std::thread([] {
      pthread_setname_np(pthread_self(), "set-up");
      register_with_browsers();
      // Busy falls before the count rises, so whoever sees the new number can start another run;
      // the wake comes last, so the frame it causes finds the count raised.
      g_busy.store(false, std::memory_order_release);
      g_generation.fetch_add(1);
      window::wake_ui();
    }).detach();
  } catch (const std::system_error&) {
    // No thread came up to clear the flag, and left set it would refuse every later run.
    g_busy.store(false);
  }
}

std::uint64_t browser_setup_generation() { return g_generation.load(); }

}  // namespace options
