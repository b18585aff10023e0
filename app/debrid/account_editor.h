#pragma once
// The "Add an account" editor of the Options window: the service, the sign-in it runs (in the
// browser with a code, or with a pasted API token) on a worker of its own, what it shows of that
// sign-in, and the account it hands back once the service confirmed it. UI thread.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/debrid/sign_in.h"
#include "settings/settings.h"

namespace app {
struct App;
}

namespace app_debrid {

struct AccountEditor {
  std::string token;
  std::shared_ptr<SignInSlot> slot = std::make_shared<SignInSlot>();
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  settings::ServiceKind service = settings::ServiceKind::real_debrid;
};

// Asking, showing a code or checking: a worker is under way.
[[nodiscard]] bool sign_in_busy(const SignInState& state);
// The editor's sign-in: the services' hub from the network settings (or the test's fakes the
// App's debrid state names), repaints through the App, the service's page opened with the
// system's program except in the off-screen test mode.
[[nodiscard]] SignInSetup editor_sign_in(app::App& app, const AccountEditor& editor);

struct EditorStatus {
  std::string text;  // translated
  bool error = false;
};
[[nodiscard]] EditorStatus editor_status(const SignInState& state);
// The time left until the code expires as minutes, a colon and two-digit seconds; 0:00 once gone.
[[nodiscard]] std::string time_left(std::chrono::steady_clock::time_point expires_at,
                                    std::chrono::steady_clock::time_point now);
// Where the user finds the service's API token or key.
[[nodiscard]] std::string token_page(settings::ServiceKind service);
// The signed-in account appended with the next id (one more than the largest; 1 when empty).
void add_signed_in_account(std::vector<settings::DebridAccount>& accounts, settings::ServiceKind service,
                           const SignedIn& signed_in);

}  // namespace app_debrid
