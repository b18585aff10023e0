/*
 * Keeps the helper programs window's state and turns it into status lines. A program check runs on
 * a detached thread and leaves its result in a slot shared with the window; `take_program_check`
 * later moves that result into the window and reads the installed tools again. The slot's mutex
 * guards only the slot, so the window itself must stay with one thread.
 */
#include "app/helpers/helpers_panel.h"

#include <thread>
#include <utility>

#include "errors/error_texts.h"
#include "texts/ui_language.h"
#include "core/log.h"
#include "i18n/placeholders.h"
#include "tools/registry/registry.h"

namespace app {

HelpersWindow open_helpers_window() {
  HelpersWindow window{.tools_folder = tools::tools_folder()};
  refresh_tool_status(window);
  return window;
}

void refresh_tool_status(HelpersWindow& window) {
  if (!window.tools_folder) return;
  const std::filesystem::path& tools = *window.tools_folder;
  // `helper_status_line` indexes this by the numeric value of `ToolKind`, so the order here must
  // match that enumeration.
  window.status = {tools::installed_ytdlp(tools), tools::installed_ffmpeg(tools), tools::installed_gallery_dl(tools)};
}

bool take_program_check(HelpersWindow& window) {
  if (!window.pending || !window.pending_slot) return false;
  {
    // The lock ends with this block because resetting the slot below may destroy the mutex.
    std::lock_guard lock(window.pending_slot->mutex);
    if (!window.pending_slot->finished) return false;
    window.message = std::move(window.pending_slot->message);
  }
  window.pending.reset();
  window.pending_slot.reset();
  refresh_tool_status(window);
  return true;
}

void start_program_check(HelpersWindow& window, tools::ToolKind kind, std::filesystem::path exe,
                         std::function<void()> wake) {
  if (!window.tools_folder) return;
  // Shared ownership keeps the slot alive for the thread even when the window is gone.
  auto slot = std::make_shared<ProgramCheckSlot>();
  // Registration runs the picked program (up to 20 s): never on the window's thread. A check whose
  // window closed still registers the program; only its message is lost.
  std::thread([tools = *window.tools_folder, kind, exe = std::move(exe), slot, wake = std::move(wake)] {
    const auto registered = tools::register_program(tools, kind, exe);
    {
      std::lock_guard lock(slot->mutex);
      if (!registered) slot->message = errors::update_error_text(registered.error());
      // Set on success too, where the message stays empty and so clears the window's message when
      // taken.
      slot->finished = true;
    }
    if (!registered) {
      logging::get("zarodownload::helpers")
          .warn("{} not taken: {}", tools::tool_name(kind), tools_update::describe_error(registered.error()));
    }
    // Called on the check's thread, after `finished` is set and the lock released, so a woken
    // window finds the result ready.
    if (wake) wake();
  }).detach();
  window.pending = kind;
  // A second check replaces the slot, so the result of an earlier one still running is never
  // shown.
  window.pending_slot = std::move(slot);
  window.message.reset();
}

void use_own_copy(HelpersWindow& window, tools::ToolKind kind) {
  if (!window.tools_folder) return;
  const auto removed = tools::unregister_program(*window.tools_folder, kind);
  // An empty `removed` isn't treated as a failure; only a result that holds an error sets the
  // message.
  if (removed && !*removed) {
    window.message = errors::update_error_text(removed->error());
  } else {
    window.message.reset();
  }
  refresh_tool_status(window);
}

std::string helper_status_line(const HelpersWindow& window, tools::ToolKind kind,
                               const std::optional<tools::Installed>& own) {
  const auto index = static_cast<std::size_t>(kind);
  // The order of the cases decides: a running check hides everything else, and a too old own
  // program is reported even when no status is recorded.
  if (window.pending == kind) return std::string(i18n::tr("Checking the program..."));
  if (kind == tools::ToolKind::GalleryDl && own && tools::gallery_dl_too_old(own->version)) {
    return intl::fill_placeholders(i18n::tr("Your own program ({version}) is too old: Zaro needs {oldest} or newer"),
                                   {{"version", own->version}, {"oldest", tools::kMinGalleryDl}});
  }
  const std::optional<tools::Installed>& record = window.status[index];
  if (!record) return std::string(i18n::tr("Not installed yet"));
  const std::string path = intl::isolate_ltr(record->exe.string());
  // The system's packaged program is recorded apart from the own copy, with its probed version.
  const bool system = record->version == "system" ||
                      (window.tools_folder && tools::system_program(*window.tools_folder, kind) == record);
  // An own program takes precedence over the system's. Without one, a record with version "1.2"
  // that isn't the system's gives "Zaro Download's own copy, version 1.2".
  if (!own && system) {
    return intl::fill_placeholders(i18n::tr("Your system's: {path}"), {{"path", path}});
  }
  if (!own) {
    return intl::fill_placeholders(i18n::tr("Zaro Download's own copy, version {version}"),
                                   {{"version", record->version}});
  }
  return intl::fill_placeholders(i18n::tr("Your own program: {path} ({version})"),
                                 {{"path", path}, {"version", record->version}});
}

}  // namespace app
