#pragma once
// The Options page of debrid accounts: the accounts in their order with their state, Add..., Remove,
// Up and Down, the switches of their use, and where the sign-ins are kept; and the "Add an
// account" dialog ("opt-account"): the service, a sign-in in the browser (a code typed on the
// service's page) or a pasted token, its OK enabled once the service confirmed the sign-in. UI
// thread, inside the Options window.
#include <chrono>
#include <string>

#include "windows/options/option_pages.h"

namespace options {

void accounts_page(PageContext& page);

int account_editor_body(dialog::BodyContext& b, app::OptionsSubDialog& edited);
void apply_account(const app::OptionsSubDialog& edited, settings::Settings& working);

// "9:05": whole minutes and two-digit seconds left until `expires_at`, 0:00 once past. Pure.
[[nodiscard]] std::string code_time_left(std::chrono::steady_clock::time_point expires_at,
                                         std::chrono::steady_clock::time_point now);

}  // namespace options
