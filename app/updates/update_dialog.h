#pragma once
// The App's side of its own updates: the check-for-updates window's state (what it shows, the
// check whose answer is awaited, the running download), its opening by the menu command and by
// the automatic check, which the logic step runs 5 seconds after the start and once a day.

#include "app/updates/apply_update.h"
#include "app/updates/update_feed.h"
#include "app/updates/update_job.h"
#include "tools/update/signature.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace app {
struct App;
}

namespace updates {

struct UpdateDialog {
  // page_refused: "Download" found the release's page not the project's own and opened nothing.
  enum class Message : std::uint8_t { none, opened, failed, page_refused };
  Message message = Message::none;
  std::string error;  // failed: the install's text
  UpdateCheck check{};
  std::shared_ptr<CheckSlot> check_slot;  // a check whose answer is not taken yet
  std::unique_ptr<UpdateJob> job;
  bool raise = false;  // opened by the automatic check: the window is asked to come forward
};

struct Updates {
  std::optional<UpdateDialog> dialog;  // none: the window is closed
  // The automatic check: when it last ran in this session, in seconds since 1970 on the wall
  // clock (which, unlike the steady clock, goes on while the computer sleeps); none before the first.
  std::optional<std::int64_t> checked_at;
  std::shared_ptr<CheckSlot> background;
  // How this copy is checked and replaced; tests put their own in place.
  std::optional<tools::InstallKind> install_kind;  // none: as detected
  tools_update::Verifier verifier = tools_update::release_verifier();
  std::optional<ApplyPlace> place;  // none: this process's
};

[[nodiscard]] tools::InstallKind install_kind_of(const Updates& updates);
// A copy whose updates are the package manager's: it is told so and offered no download.
[[nodiscard]] bool package_managed(tools::InstallKind kind);

// The menu command: the window opens and checks (nothing when it is open).
void open_update_check(app::App& app);
// Retry: a fresh check in the open window.
void retry_update_check(app::App& app);
// Update now: the download of `file_name` for this copy starts.
void start_update(app::App& app, const std::string& file_name);
// Closes the window; its check and download are dropped (the download stops).
void close_update_window(app::App& app);
// The logic step's part: the automatic check started when due, its answer taken; a newer release
// opens the window when it is closed. Until the first check it asks for a frame 5 s ahead, so the
// check is not left waiting for input.
void step_update_check(app::App& app);

}  // namespace updates
