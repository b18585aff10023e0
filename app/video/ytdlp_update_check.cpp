/*
 * Spawns one installer run of yt-dlp in the background: start_ytdlp_update_check tests the
 * conditions on the UI thread, and a coroutine does the rest unwatched, with standard error as its
 * only report.
 */
#include "app/video/ytdlp_update_check.h"

#include <cstdio>
#include <filesystem>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "app/network/network_slots.h"
#include "core/runtime.h"
#include "tools/install/installers.h"
#include "tools/registry/registry.h"
#include "tools/update/tool_download.h"
#include "tools/update/update_error.h"

namespace videodlg {
namespace {

// folder and sources come by value so that they live in the coroutine's frame after the caller has
// returned; the runtime is a reference and must outlast the run.
asio::awaitable<void> ytdlp_update_check(rt::Runtime& runtime, std::filesystem::path folder,
                                         tools_install::ReleaseSources sources) {
  const download::DownloadOptions options = tools_update::http_options(settings::net_options());
  auto task = tools_install::install_ytdlp(runtime, folder, options, nullptr, sources);
  const tools_install::InstallResult result = co_await std::move(task);
  // Later runs of yt-dlp find a new copy through the tools folder; only a failure is told.
  if (!result) std::fprintf(stderr, "yt-dlp update check: %s\n", tools_update::describe_error(result.error()).c_str());
}

}  // namespace

void start_ytdlp_update_check(app::App& app) {
  if (app.ytdlp_update_started || app.runtime == nullptr) return;
  const auto folder = tools::tools_folder();
  if (!folder || !tools::installed_ytdlp(*folder)) return;
  // Set only after the checks, so an early return leaves it clear, and before the spawn, so no
  // second run can start.
  app.ytdlp_update_started = true;
  auto task = rt::spawn(*app.runtime, ytdlp_update_check(*app.runtime, *folder,
                                                         app.slots->tool_sources.value_or(tools_install::ReleaseSources{})));
  (void)task;  // runs unwatched: nobody waits for it
}

}  // namespace videodlg
