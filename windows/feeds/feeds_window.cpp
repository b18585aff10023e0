/*
 * Runs the feeds dialog for as long as the App holds window state for it. Each frame draws the tab
 * sheet and one page, which edit the store directly and note further wishes in a result; those are
 * carried out after the body returns, unless the frame asked to close.
 */
#include "windows/feeds/feeds_window.h"
#include "app/slots/window_slots.h"

#include <array>

#include "app/feeds/feed_results.h"
#include "app/feeds/feed_side.h"
#include "app/intake/intake_torrent.h"
#include "texts/ui_language.h"
#include "ui/controls/button.h"
#include "ui/controls/tab_sheet.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "windows/dialogs/dialog_request.h"

namespace feedsdlg {

void feeds_window_body(dialog::BodyContext& b, rss::Store& store, app::FeedsWindowState& state,
                       const std::set<std::uint64_t>& refreshing, FeedsWindowResult& out) {
  constexpr float kWidth = 760;
  // The width matches the 760 given to the dialog request below, so mirroring turns about the
  // body's full width.
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  static const std::array<winui::DesignedTab, 2> tabs{winui::DesignedTab{"Feeds", 0, 52, 2, 50},
                                                      winui::DesignedTab{"Download rules", 50, 150, 52, 148}};
  // Read before the tab sheet runs; its choice is stored before a page is picked, so a click shows
  // the new page in the same frame.
  const std::size_t shown = state.rules_page ? 1 : 0;
  if (const auto chosen = winui::tab_sheet(b.at_x(10), {b.at_x(10), b.at_y(8), b.at_x(752), b.at_y(454)}, tabs, shown,
                                           i18n::catalogue(), i18n::current_language()))
    state.rules_page = *chosen == 1;
  if (state.rules_page) rules_page(b, store, state, out);
  else feeds_page(b, store, state, refreshing, out);
  const auto close = winui::button(b.text, {b.at_x(663), b.at_y(466), b.at_x(750), b.at_y(487)}, i18n::tr("Close"),
                                   winui::ButtonKind::normal, b.scale);
  if (close.clicked || widgets::escape_pressed(widgets::current_input())) out.close = true;
}

namespace {

// What a frame of the body asked, carried out on the App at once (the body runs in the dialog
// window's own frame).
void carry_out(app::App& app, const FeedsWindowResult& result) {
  for (const std::uint64_t id : result.refresh) app::refresh_feed(app, id);
  if (result.download) app::intake_torrent(app, *result.download, std::nullopt);
  // One save covers the whole frame, after its refreshes and download were started.
  if (result.changed || !result.refresh.empty()) app::save_feeds(app);
}

}  // namespace

void run_feeds_window(app::App& app) {
  if (!app.slots->feeds_window) return;
  // Window state without feeds is dropped, so the next pass stops at the check above.
  if (!app.feeds) {
    app.slots->feeds_window.reset();
    return;
  }
  const dialog::DialogRequest request = dialogs::dialog_request("rss", "RSS feeds", 760, 500);
  app::App* owner = &app;
  const auto answer = dialog::show_dialog<bool>(
      request,
      [owner](dialog::BodyContext& b) -> std::optional<bool> {
        if (!owner->slots->feeds_window || !owner->feeds) return std::nullopt;
        FeedsWindowResult result;
        feeds_window_body(b, owner->feeds->store, *owner->slots->feeds_window, owner->feeds->refreshing, result);
        // The closing frame skips carry_out; its edits are already in the store and are saved
        // below.
        if (result.close) return true;
        carry_out(*owner, result);
        return std::nullopt;
      },
      true);
  if (answer) {
    app.slots->feeds_window.reset();
    app::save_feeds(app);
  }
}

}  // namespace feedsdlg
