#include "app/debrid/account_editor.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "app/app.h"
#include "app/debrid/debrid_state.h"
#include "app/intake/net_choices.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "store/launch.h"

namespace app_debrid {

bool sign_in_busy(const SignInState& state) {
  return std::holds_alternative<Starting>(state) || std::holds_alternative<ShowCode>(state) ||
         std::holds_alternative<Checking>(state);
}

SignInSetup editor_sign_in(app::App& app, const AccountEditor& editor) {
  std::optional<ServiceBases> bases = app.debrid ? app.debrid->bases : std::nullopt;
  // The same network choices as the accounts' own clients: the settings' proxy, DNS and adapter.
  download::DownloadOptions options = download::default_options();
  options.proxy = settings::proxy_setting(app.settings);
  options.dns = settings::dns_config(app.settings);
  options.adapter = app.adapter_choice ? *app.adapter_choice : net::AdapterChoice{};
  const char* offscreen = std::getenv("VORQ_OFFSCREEN");
  const bool test_mode = offscreen != nullptr && std::string_view(offscreen) == "1";
  return {.slot = editor.slot,
          .stop = editor.stop,
          .service = editor.service,
          .make_hub = [bases = std::move(bases), options = std::move(options)](rt::Runtime& runtime) {
            return make_hub(runtime, options, bases);
          },
          .repaint = app.wake,
          .open_page = sign_in_page_opener(test_mode, [](const std::string& page) { launch::open_with_system(page); })};
}

EditorStatus editor_status(const SignInState& state) {
  if (std::holds_alternative<Starting>(state) || std::holds_alternative<Checking>(state))
    return {std::string(i18n::tr("Asking the service...")), false};
  if (const auto* in = std::get_if<SignedIn>(&state)) {
    return {intl::fill_placeholders(i18n::tr("Signed in as {user} ({state})"),
                                    {{"user", intl::isolate_ltr(in->user)}, {"state", in->state}}),
            false};
  }
  if (const auto* failed = std::get_if<Failed>(&state)) return {failed->message, true};
  return {};
}

std::string time_left(std::chrono::steady_clock::time_point expires_at, std::chrono::steady_clock::time_point now) {
  const auto left = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(expires_at - now).count());
  return fmt::format("{}:{:02}", left / 60, left % 60);
}

std::string token_page(settings::ServiceKind service) {
  switch (service) {
    case settings::ServiceKind::real_debrid: return "https://real-debrid.com/apitoken";
    case settings::ServiceKind::all_debrid: return "https://alldebrid.com/apikeys";
    case settings::ServiceKind::premiumize: return "https://www.premiumize.me/account";
  }
  return {};
}

void add_signed_in_account(std::vector<settings::DebridAccount>& accounts, settings::ServiceKind service,
                           const SignedIn& signed_in) {
  std::uint64_t largest = 0;
  for (const auto& account : accounts) largest = std::max(largest, account.id);
  accounts.push_back({.id = largest + 1,
                      .service = service,
                      .enabled = true,
                      .user = signed_in.user,
                      .state = signed_in.state,
                      .secret = signed_in.secret});
}

}  // namespace app_debrid
