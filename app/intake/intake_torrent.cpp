#include "app/intake/intake_torrent.h"
#include "app/slots/window_slots.h"

#include "app/debrid/debrid_state.h"
#include "app/debrid/magnet_transfer.h"
#include "app/torrent/add_torrent_form.h"
#include "debrid/account_routing.h"
#include "store/category_model.h"
#include "torrent/torrent_source.h"

namespace app {

namespace {

bool debrid_takes_torrents(const App& app) {
  return app.settings.debrid_on && app.settings.debrid_torrents && app.debrid &&
         debrid::torrent_account(*app.debrid->registry).has_value();
}

}  // namespace

bool intake_torrent_via_debrid(App& app, std::string_view source) {
  if (!debrid_takes_torrents(app)) return false;
  const auto magnet = torrent::magnet_from_text(source);
  if (!magnet) return false;
  const settings::Category torrents = settings::BuiltinCategory::torrents;
  const auto folder = model::category_folder_with_edits(torrents, app.default_folder, app.settings.category_dirs);
  add_torrent_via_debrid(app, magnet->data, folder, torrents, true);
  return true;
}

void intake_torrent(App& app, std::optional<std::string> source, std::optional<RequestSetup> request) {
  if (!request && source && intake_torrent_via_debrid(app, *source)) {
    app.slots->main_window_raise = true;
    return;
  }
  if (app.slots->torrent_add_dialog) {
    // One window at a time: the link handed again (or another) leaves the open one as it is, but
    // brings it forward with the keyboard, over the main window that the hand-off raised, so that
    // what the person types next goes there.
    if (const auto& form = app.slots->torrent_add_dialog->form) form->raised = false;
    return;
  }
  TorrentAddWindow window{.source = std::move(source), .request = nullptr};
  if (request) window.request = std::make_shared<const RequestSetup>(std::move(*request));
  app.slots->torrent_add_dialog = std::move(window);
}

}  // namespace app
