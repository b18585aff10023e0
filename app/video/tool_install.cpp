/*
 * Runs a helper program's installer as a background task and hands its answer to the window
 * through a shared slot. start_tool_install makes the slot and spawns the coroutine, which picks
 * the installer by kind, puts the result or an error text in the slot and then calls wake. The
 * window collects the answer with take.
 */
#include "app/video/tool_install.h"

#include <utility>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "errors/error_texts.h"
#include "app/network/network_slots.h"
#include "core/runtime.h"
#include "tools/install/installers.h"
#include "tools/registry/registry.h"
#include "tools/update/tool_download.h"
#include "tools/update/update_error.h"

namespace videodlg {
namespace {

// Apart from the runtime, the parameters are taken by value: the coroutine outlives the call that
// starts it, so references to the caller's locals would dangle. The runtime must outlive the task.
asio::awaitable<void> install(rt::Runtime& runtime, tools::ToolKind kind, std::filesystem::path folder,
                              tools_install::ReleaseSources sources, std::shared_ptr<InstallSlot> slot,
                              std::function<void()> wake) {
  const download::DownloadOptions options = tools_update::http_options(settings::net_options());
  tools_install::InstallResult result;
  // Each task is made first and then awaited: temporaries inside a co_await expression are not
  // safe with this compiler.
  switch (kind) {
    case tools::ToolKind::YtDlp: {
      auto task = tools_install::install_ytdlp(runtime, folder, options, nullptr, sources);
      result = co_await std::move(task);
      break;
    }
    case tools::ToolKind::Ffmpeg: {
      auto task = tools_install::install_ffmpeg(runtime, folder, options, nullptr, sources);
      result = co_await std::move(task);
      break;
    }
    case tools::ToolKind::GalleryDl: {
      auto task = tools_install::install_gallery_dl(runtime, folder, options, sources);
      result = co_await std::move(task);
      break;
    }
  }
  // The error becomes display text here, so the window needs to know nothing of the installers'
  // error type.
  if (result) {
    slot->put(std::move(*result));
  } else {
    slot->put(std::unexpected(errors::update_error_text(result.error())));
  }
  // Called after put, so a window woken by it finds the answer in the slot. An empty function is
  // allowed.
  if (wake) wake();
}

}  // namespace

// The mutex is needed because the task writes while the window may be reading; a second put would
// replace an answer not yet taken.
void InstallSlot::put(std::expected<tools::Installed, std::string> answer) {
  const std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::optional<std::expected<tools::Installed, std::string>> InstallSlot::take() {
  const std::lock_guard lock(mutex_);
  // The exchange empties the slot, so an answer is handed out once. Moving from answer_ alone
  // would leave the optional engaged, and the next call would return a hollow answer.
  return std::exchange(answer_, std::nullopt);
}

std::shared_ptr<InstallSlot> start_tool_install(app::App& app, tools::ToolKind kind, std::function<void()> wake) {
  const auto folder = tools::tools_folder();
  if (!folder || app.runtime == nullptr) return nullptr;
  auto slot = std::make_shared<InstallSlot>();
  // The task gets its own shared pointer to the slot, so the window may drop its pointer while the
  // install still runs. Sources set in the app's slots replace the default ones.
  auto task = rt::spawn(*app.runtime, install(*app.runtime, kind, *folder, app.slots->tool_sources.value_or(tools_install::ReleaseSources{}),
                                              slot, std::move(wake)));
  (void)task;  // ends with its answer in the slot, read or not
  return slot;
}

}  // namespace videodlg
