#include "windows/main/dialog_pass.h"

#include <asio/post.hpp>

#include "app/app.h"
#include "core/runtime.h"
#include "platform/torrent_handler.h"
#include "windows/main/window_table.h"

namespace mainwin {
namespace {

// The exit request closes the main window, once per request.
void exit_request(app::App& app, PassActions& actions) {
  if (!app.exit_requested) return;
  app.exit_requested = false;
  actions.close_main_window = true;
}

// Once per run: the program is made the handler of magnet links and .torrent files again when the
// setting asks for it (another program may have taken them since). The tools it runs may take a
// few seconds: off the UI thread. Sharing again is the torrent upkeep's (follow_keep_sharing).
void torrent_setup(app::App& app) {
  if (app.associations_checked) return;
  app.associations_checked = true;
  if (!app.settings.torrent_associations || app.runtime == nullptr) return;
  asio::post(app.runtime->blocking_executor(), [] { platform::set_torrent_association(true); });
}

}  // namespace

PassActions dialog_pass(app::App& app) {
  PassActions actions;
  torrent_setup(app);
  for (const WindowRow& row : window_rows()) {
    if (row.run != nullptr) {
      row.run(app);
    } else if (row.id == kExitRequest) {
      exit_request(app, actions);
    }
  }
  return actions;
}

}  // namespace mainwin
