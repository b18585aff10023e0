#pragma once
// The "Add an account" dialog's working state: the service, the token as typed and the sign-in
// shared with at most one worker at a time, and what its OK adds to the working accounts. UI
// thread.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/debrid/sign_in.h"

namespace app {

struct AccountEditor : SubDialogState {
  settings::ServiceKind service = settings::ServiceKind::real_debrid;
  std::string token{};
  std::shared_ptr<app_debrid::SignInSlot> slot = std::make_shared<app_debrid::SignInSlot>();
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  app_debrid::HubMaker make_hub{};
  // A dropped editor (Cancel, the window closed) stops its worker; its late answer goes unread.
  ~AccountEditor() override { *stop = true; }
};

// Asking, showing a code or checking: a worker is busy with the sign-in.
[[nodiscard]] bool sign_in_busy(const app_debrid::SignInState& state);

// A fresh editor (Real-Debrid, no token, nothing under way) as the Options window's sub-dialog,
// its sign-ins over the App's network choices and service addresses.
void open_account_editor(App& app);

// OK: the signed-in account appended enabled, its id one more than the largest one (1 for the
// first). Nothing when the editor has no sign-in.
void add_signed_in_account(const AccountEditor& editor, settings::Settings& working);

}  // namespace app
