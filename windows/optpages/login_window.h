#pragma once
// The login dialog ("opt-login"): site, user and password (masked), OK while the site is not
// blank. Shown while `App::login_edit` is set and the Options window is open; OK writes the entry
// into the Options window's working logins, Cancel drops the texts. UI thread, inside a frame of
// the main window.
namespace app {
struct App;
}

namespace optpages {

void run_login_window(app::App& app);

}  // namespace optpages
