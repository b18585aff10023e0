/*
 * Runs the two kinds of update check and starts the download, all through the state in
 * app.slots->updates. A check asked for by the user reports into the open dialog's slot; the
 * automatic one has its own slot, which step_update_check polls and turns into a dialog only when
 * there is something to offer. Dropping the dialog also destroys its job, which aborts the
 * download.
 */
#include "app/updates/update_dialog.h"

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "process/process_values.h"
#include "app/step/logic_step.h"
#include "core/log.h"

#include <cstdlib>

namespace updates {
namespace {

using namespace std::chrono_literals;

constexpr auto kFirstCheckAfter = 5s;
// A day after the last check, in whole seconds: "more than 86 399 s".
constexpr std::int64_t kCheckAfterSeconds = 86399;

logging::Logger& update_logger() {
  static logging::Logger log = logging::get("zarodownload::update");
  return log;
}

std::function<void()> waker(app::App& app) { return app.wake; }

bool due(const app::App& app, std::chrono::steady_clock::time_point now, std::int64_t now_unix) {
  const Updates& u = app.slots->updates;
  if (u.background || !app.settings.update_check || app.headless || app.runtime == nullptr) return false;
  // Tests (off screen or under the test driver) reach only the feed they name: nothing leaves the machine.
  if ((process::offscreen() || process::test_driver()) && std::getenv("VORQ_UPDATE_FEED") == nullptr) return false;
  // The first check is timed from the App's creation on the steady clock, later ones on the wall
  // clock: 86 399 s after the last one is not yet due, 86 400 s is.
  if (!u.checked_at) return now - app.created_at >= kFirstCheckAfter;
  return now_unix - *u.checked_at > kCheckAfterSeconds;
}

}  // namespace

tools::InstallKind install_kind_of(const Updates& updates) {
  return updates.install_kind ? *updates.install_kind : tools::ensure_install_kind();
}

bool package_managed(tools::InstallKind kind) {
  return kind == tools::InstallKind::OtherPackageManager || kind == tools::InstallKind::Deb ||
         kind == tools::InstallKind::Rpm;
}

void open_update_check(app::App& app) {
  if (app.slots->updates.dialog || app.runtime == nullptr) return;
  UpdateDialog dialog;
  dialog.check_slot = start_check(*app.runtime, waker(app));
  app.slots->updates.dialog = std::move(dialog);
}

void retry_update_check(app::App& app) {
  if (!app.slots->updates.dialog || app.runtime == nullptr) return;
  // Back to checking, so the previous answer does not stay in the dialog. The new slot also cuts
  // off an older check still running: it writes into the slot it was given, which the dialog no
  // longer holds.
  app.slots->updates.dialog->check = UpdateCheck{};
  app.slots->updates.dialog->check_slot = start_check(*app.runtime, waker(app));
}

void start_update(app::App& app, const std::string& file_name) {
  if (!app.slots->updates.dialog || app.runtime == nullptr) return;
  UpdateDialog& dialog = *app.slots->updates.dialog;
  if (dialog.check.kind != UpdateCheck::Kind::available) return;
  dialog.message = UpdateDialog::Message::none;
  dialog.error.clear();
  // Destroying the old job aborts its task before a new one starts that may write to the same file
  // names.
  dialog.job.reset();
  JobSetup setup{.kind = install_kind_of(app.slots->updates),
                 .assets = dialog.check.release.assets,
                 .file_name = file_name,
                 .verifier = app.slots->updates.verifier,
                 .place = app.slots->updates.place ? *app.slots->updates.place : this_process_place()};
  dialog.job = start_download(*app.runtime, waker(app), std::move(setup));
}

void close_update_window(app::App& app) { app.slots->updates.dialog.reset(); }

void step_update_check(app::App& app) {
  Updates& u = app.slots->updates;
  const auto now = app.clocks.steady();
  const std::int64_t now_unix =
      std::chrono::duration_cast<std::chrono::seconds>(app.clocks.wall().time_since_epoch()).count();
  if (due(app, now, now_unix)) {
    // Set when the check starts, not when it answers, so a failed check is not repeated on the
    // next step but waits its day like the others.
    u.checked_at = now_unix;
    // Kept for the list's next save (every exit saves it): the time is never read back, and a
    // whole list's save for it alone, 5 s after every start, would cost a long list seconds of a core.
    app.settings.update_checked = now_unix;
    u.background = start_check(*app.runtime, waker(app));
  }
  if (!u.checked_at && app.settings.update_check) app::request_repaint(app, kFirstCheckAfter);
  if (!u.background) return;
  UpdateCheck got = u.background->get();
  if (got.kind == UpdateCheck::Kind::checking) return;
  // Emptied for every final answer, since due() refuses to start another check while this slot is
  // held.
  u.background.reset();
  // A failed or up-to-date automatic check ends without a window, and a dialog that is already
  // open is not overwritten.
  if (got.kind != UpdateCheck::Kind::available || u.dialog) return;
  update_logger().info("update available: {}", got.release.version);
  UpdateDialog dialog;
  dialog.check = std::move(got);
  dialog.raise = true;
  u.dialog = std::move(dialog);
}

}  // namespace updates
