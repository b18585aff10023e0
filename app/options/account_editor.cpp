#include "app/options/account_editor.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <variant>

#include "app/debrid/debrid_state.h"
#include "app/network/network_slots.h"

namespace app {

bool sign_in_busy(const app_debrid::SignInState& state) {
  return std::holds_alternative<app_debrid::Starting>(state) || std::holds_alternative<app_debrid::ShowCode>(state) ||
         std::holds_alternative<app_debrid::Checking>(state);
}

void open_account_editor(App& app) {
  if (!app.slots->options_window) return;
  auto editor = std::make_shared<AccountEditor>();
  std::optional<app_debrid::ServiceBases> bases = app.debrid ? app.debrid->bases : std::nullopt;
  editor->make_hub = [bases](rt::Runtime& runtime) { return app_debrid::make_hub(runtime, settings::net_options(), bases); };
  app.slots->options_window->sub_dialog = OptionsSubDialog{.id = "opt-account", .state = std::move(editor)};
}

void add_signed_in_account(const AccountEditor& editor, settings::Settings& working) {
  const app_debrid::SignInState state = app_debrid::read_sign_in_state(*editor.slot);
  const auto* signed_in = std::get_if<app_debrid::SignedIn>(&state);
  if (signed_in == nullptr) return;
  std::uint64_t largest = 0;
  for (const settings::DebridAccount& a : working.debrid_accounts) largest = std::max(largest, a.id);
  working.debrid_accounts.push_back(settings::DebridAccount{.id = largest + 1,
                                                            .service = editor.service,
                                                            .enabled = true,
                                                            .user = signed_in->user,
                                                            .state = signed_in->state,
                                                            .secret = signed_in->secret});
}

}  // namespace app
