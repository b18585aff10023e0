/*
 * Decides whether to offer the missing video helpers, fetches them in one background coroutine and
 * turns that task's record into a status row. The task and the window share two objects: byte
 * counters read as atomics, and a job record read and written under its mutex. The task updates
 * both as it moves from program to program, then calls `wake`. The window side passes the counters
 * through `progress_fraction` and hands the result, with the job, to `helpers_status`.
 */
#include "app/helpers/helpers_prompt.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "errors/error_texts.h"
#include "app/network/network_slots.h"
#include "process/process_values.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "core/log.h"
#include "core/runtime.h"
#include "i18n/placeholders.h"
#include "tools/install/installers.h"
#include "tools/registry/registry.h"

namespace app {
namespace {

logging::Logger logger() { return logging::get("zarodownload::helpers"); }

// One program after the other; a failure stops the rest.
asio::awaitable<void> download_missing(rt::Runtime& runtime, std::vector<std::string> names, std::filesystem::path tools,
                                       download::DownloadOptions options, tools_install::ReleaseSources sources,
                                       std::shared_ptr<tools_update::ToolProgress> progress,
                                       std::shared_ptr<HelpersJob> job, std::function<void()> wake) {
  // The parameters are held by value, so the coroutine's frame owns them after the starting call
  // has returned; only `runtime` is a reference and must outlive the task.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // The counters are shared by all programs of the run, so each one starts again from zero.
    progress->done = 0;
    progress->total = 0;
    {
      // The lock ends with this block, before the download is awaited; held across it, it would
      // block the window's reads for the whole transfer.
      std::lock_guard lock(job->mutex);
      job->current = HelpersJob::Current{name, i + 1, names.size()};
    }
    // Each co_await a statement of its own: the compiler mishandles one inside a conditional.
    tools_install::InstallResult result;
    // Any name other than "ffmpeg" goes to the yt-dlp installer, so a further helper needs a
    // branch of its own here.
    if (name == "ffmpeg") {
      result = co_await tools_install::install_ffmpeg(runtime, tools, options, progress.get(), sources);
    } else {
      result = co_await tools_install::install_ytdlp(runtime, tools, options, progress.get(), sources);
    }
    if (!result) {
      logger().warn("helper download failed: {}: {}", name, tools_update::describe_error(result.error()));
      const std::string text = errors::update_error_text(result.error());
      std::lock_guard lock(job->mutex);
      job->failed.emplace(name, text);
      break;
    }
    std::lock_guard lock(job->mutex);
    job->installed.emplace_back(name, result->version);
  }
  {
    // Reached after a failure too, so `done` means the task has ended, not that it succeeded.
    std::lock_guard lock(job->mutex);
    job->current.reset();
    job->done = true;
  }
  // Called after the lock is released, so a reader it rouses can take the mutex at once.
  if (wake) wake();
}

}  // namespace

std::optional<double> progress_fraction(const tools_update::ToolProgress& progress) {
  const std::uint64_t total = progress.total.load(std::memory_order_relaxed);
  // A zero total means the size is unknown, and it would also be a division by zero.
  if (total == 0) return std::nullopt;
  return static_cast<double>(progress.done.load(std::memory_order_relaxed)) / static_cast<double>(total);
}

HelpersStatus helpers_status(const HelpersJob& job, std::optional<double> fraction) {
  std::lock_guard lock(job.mutex);
  const double f = fraction.value_or(0);
  // Tested before `done`, because a failed run sets both.
  if (job.failed) {
    // The bar stops at the share of attempted programs that succeeded: 0 when the first fails, 1/2
    // when the second does.
    const double k = static_cast<double>(job.installed.size());
    return {intl::fill_placeholders(i18n::tr("{name} could not be downloaded: {error}"),
                                    {{"name", job.failed->first}, {"error", job.failed->second}}),
            HelpersStatus::Tone::error, k / (k + 1)};
  }
  if (job.done) {
    std::string list;
    for (const auto& [name, version] : job.installed) {
      if (!list.empty()) list += ", ";
      list += name + " " + version;
    }
    return {intl::fill_placeholders(i18n::tr("Ready: {list}"), {{"list", list}}), HelpersStatus::Tone::success, 1};
  }
  if (job.current) {
    const auto& c = *job.current;
    const std::string n = i18n::format_integer(c.n), total = i18n::format_integer(c.total);
    const double whole = static_cast<double>(c.total);
    // All bytes are in but the installer has not returned; for program 1 of 2 the bar stands at
    // 0.5.
    if (f >= 1) {
      return {intl::fill_placeholders(i18n::tr("Checking {name} ({n} of {total})..."),
                                      {{"name", c.name}, {"n", n}, {"total", total}}),
              HelpersStatus::Tone::text, static_cast<double>(c.n) / whole};
    }
    // Rounded down to whole percents, so 0.999 shows as 99% and 100% never appears while bytes are
    // outstanding.
    const std::string percent = i18n::format_percent(std::floor(std::max(0.0, f) * 100) / 100, 0);
    // Finished programs count whole and the current one by its fraction: the second of two, half
    // loaded, gives (2 - 1 + 0.5) / 2 = 0.75.
    return {intl::fill_placeholders(i18n::tr("Downloading {name} ({n} of {total})... {percent}"),
                                    {{"name", c.name}, {"n", n}, {"total", total}, {"percent", percent}}),
            HelpersStatus::Tone::text, (static_cast<double>(c.n) - 1 + std::max(0.0, f)) / whole};
  }
  return {std::string(i18n::tr("Starting...")), HelpersStatus::Tone::text, 0};
}

std::vector<std::string> missing_helpers(const std::filesystem::path& tools) {
  std::vector<std::string> out;
  if (!tools::installed_ytdlp(tools)) out.emplace_back("yt-dlp");
  if (!tools::installed_ffmpeg(tools)) out.emplace_back("ffmpeg");
  return out;
}

void offer_helpers(App& app) {
  // The returns down to the test check leave `helpers_asked` unset, so a later call can still make
  // the offer.
  if (app.slots->helpers_prompt || app.settings.helpers_asked || !app.settings.language_asked) return;
  // One offer at a time: not over the browser extension's set-up.
  if (app.slots->language_chooser || app.slots->language_window || app.slots->extension_setup) return;
  // Tests of other windows run without it: an extra window would take their focus.
  if ((process::offscreen() || process::test_driver()) && !process::test_switch("VORQ_TEST_HELPERS")) return;
  // Set before the folder is examined, so an installation that lacks nothing is not examined again
  // either.
  app.settings.helpers_asked = true;
  app.dirty = true;
  const auto folder = tools::tools_folder();
  if (!folder || missing_helpers(*folder).empty()) return;
  logger().info("helpers offered");
  app.slots->helpers_prompt.emplace(HelpersPrompt{.tools_folder = folder});
}

void start_helper_downloads(App& app, HelpersPrompt& prompt) {
  if (!prompt.tools_folder || app.runtime == nullptr) return;
  auto progress = std::make_shared<tools_update::ToolProgress>();
  auto job = std::make_shared<HelpersJob>();
  // The missing programs are determined anew at each start, so a retry after a failure skips those
  // already installed.
  auto task = rt::spawn(*app.runtime, download_missing(*app.runtime, missing_helpers(*prompt.tools_folder),
                                                       *prompt.tools_folder, settings::net_options(), prompt.sources,
                                                       progress, job, app.wake));
  (void)task;  // not joined: it goes on when the window closes
  // Replacing the handles leaves an earlier task unharmed, as it holds shared ownership of its own
  // pair.
  prompt.progress = std::move(progress);
  prompt.job = std::move(job);
}

}  // namespace app
