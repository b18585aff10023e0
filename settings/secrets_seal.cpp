#include "settings/internal/unopened_secrets.h"
#include "settings/keychain.h"
#include "settings/secrets.h"
#include "settings/settings.h"
#include "texts/ui_language.h"

namespace settings {
namespace {

std::string_view service_display_name(ServiceKind kind) {
  switch (kind) {
    case ServiceKind::real_debrid: return "Real-Debrid";
    case ServiceKind::all_debrid: return "AllDebrid";
    case ServiceKind::premiumize: return "Premiumize";
  }
  return "";
}

// The stored text of one secret under its (already unique) entry key: the keychain's reference
// when it has one, else the sealed text, else "" (never the clear text).
std::string seal_secret(secrets::SealContext& context, const std::string& key,
                        const std::function<std::string()>& label, const std::string& secret) {
  context.used_keys.insert(key);
  if (auto reference = context.keychain->reference_for(context, key, label, secret)) return std::move(*reference);
  // A secret that could not be opened reads as empty; while it stays empty its stored text is
  // written back as it was. A new secret replaces it.
  if (secret.empty()) {
    if (auto stored = secrets::detail::unopened_stored_text(key)) return std::move(*stored);
  } else {
    secrets::detail::forget_unopened(key);
  }
  return secrets::seal_secret_text(secret, key).value_or(std::string());
}

}  // namespace

Settings seal_secrets_for_save(const Settings& s) { return seal_secrets_for_save(s, secrets::shared_keychain()); }

Settings seal_secrets_for_save(const Settings& s, const std::shared_ptr<secrets::Keychain>& keychain) {
  secrets::SealContext context{.keychain = keychain};
  const secrets::EntryKeys keys = secrets::entry_keys(s);
  Settings copy = s;
  copy.proxy_pass = seal_secret(context, keys.proxy,
                                [&] {
                                  return "Zaro Download: " + std::string(i18n::tr("proxy server")) + " " + s.proxy_host +
                                         ":" + s.proxy_port;
                                },
                                s.proxy_pass);
  for (std::size_t i = 0; i < s.debrid_accounts.size(); ++i) {
    const DebridAccount& a = s.debrid_accounts[i];
    copy.debrid_accounts[i].secret = seal_secret(
        context, keys.accounts[i],
        [&] { return "Zaro Download: " + std::string(service_display_name(a.service)) + " (" + a.user + ")"; },
        a.secret);
  }
  for (std::size_t i = 0; i < s.site_logins.size(); ++i) {
    const SiteLogin& l = s.site_logins[i];
    copy.site_logins[i].password = seal_secret(
        context, keys.logins[i], [&] { return "Zaro Download: " + l.site + " (" + l.user + ")"; }, l.password);
  }
  context.keychain->finish_sealing(context);
  return copy;
}

}  // namespace settings
