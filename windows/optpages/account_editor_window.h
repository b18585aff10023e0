#pragma once
// The Options window's "Add an account" dialog ("opt-account"): the debrid service, sign-in in the
// browser with the code the service shows (copied, or the page opened), or a pasted API token, the
// state of the sign-in, and OK once the service confirmed it, which adds the account to the
// Options window's accounts. UI thread, inside the main window's dialog pass.

namespace app {
struct App;
}

namespace optpages {

// Runs `App::account_editor` while the Options window is open.
void run_account_editor(app::App& app);

}  // namespace optpages
