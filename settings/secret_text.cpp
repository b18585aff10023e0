/*
 * Turns the secret fields of a settings record into stored texts and back, picking the way to open
 * one by its prefix. Sealing and opening must use the same entry key, as it is bound into the
 * cipher. A sealed or Windows text that can't be opened is remembered under its entry key, so that
 * a save can write it back. The user's key, that table and the last protection failure are shared
 * by all threads, each behind a mutex of its own.
 */
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "settings/internal/seal_key.h"
#include "settings/internal/unopened_secrets.h"
#include "settings/keychain.h"
#include "process/process_values.h"
#include "settings/secrets.h"
#include "settings/settings.h"
#include "core/log.h"
#include "ipc/data_folder.h"

namespace secrets {
namespace {

// Per thread, so a thread that handles stored forms doesn't stop others from opening secrets.
thread_local bool g_keep_stored_form = false;

constexpr std::string_view kKeychain = "keychain:";
constexpr std::string_view kPlain = "plain:";
constexpr std::string_view kDpapi = "dpapi:";

// Texts that a reader would take for a stored form. "sealed:" and "dpapi:" join the two marked
// forms, so a clear secret that happens to begin with them is never mistaken for one.
bool looks_stored(std::string_view s) {
  return s.starts_with(kKeychain) || s.starts_with(kPlain) || s.starts_with(detail::kSealedPrefix) ||
         s.starts_with(kDpapi);
}

logging::Logger log() { return logging::get("zarodownload::settings"); }

// The per-user key: read when first needed, made when first needed for sealing. A key that
// could not be made stays missing for the run, so the user is told once.
class ProcessKey {
 public:
  std::expected<detail::SealKey, std::string> get(bool create) {
    // Held over the file work too, so threads that ask together don't each load or make a key.
    std::lock_guard lock(mutex_);
    if (key_) return *key_;
    // The remembered failure stops only requests that may make a key. A request to open still
    // tries the file, and a key found that way is cached and serves sealing too.
    if (create && make_failure_) return std::unexpected(*make_failure_);
    if (!path_) path_ = detail::default_seal_key_path();
    auto key = detail::load_seal_key(*path_, create, ipc::data_dir());
    if (key) {
      key_ = *key;
    } else if (create) {
      make_failure_ = key.error();
    }
    return key;
  }

 private:
  std::mutex mutex_;
  std::optional<std::filesystem::path> path_;
  std::optional<detail::SealKey> key_;
  std::optional<std::string> make_failure_;
};

// Built on first use; C++ makes that initialisation thread-safe. The two Guarded tables below work
// the same way, and their callers must lock `mutex` before they touch `value`.
ProcessKey& process_key() {
  static ProcessKey key;
  return key;
}

process::Guarded<std::optional<std::string>>& problem() {
  static process::Guarded<std::optional<std::string>> p;
  return p;
}

void note_protection_failure(const std::string& why) {
  auto& p = problem();
  std::lock_guard lock(p.mutex);
  // The same reason is logged once, however many secrets of a save run into it; a different reason
  // is logged again.
  if (p.value == why) return;
  p.value = why;
  log().warn("sign-ins: secrets can't be sealed ({}); they are kept for this session only and left out of the saved settings",
             why);
}

struct Unopened {
  // The text exactly as read, since it may be written back.
  std::string stored;
  OpenFailure why;
};

// std::less<> lets find take a string_view without building a string.
process::Guarded<std::map<std::string, Unopened, std::less<>>>& unopened() {
  static process::Guarded<std::map<std::string, Unopened, std::less<>>> texts;
  return texts;
}

std::string hex16(std::uint64_t h) {
  // Sixteen digits and the NUL. Small values are padded with zeros: 255 gives 00000000000000ff.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

}  // namespace

bool keep_stored_form() { return g_keep_stored_form; }
// The old value is kept so that holders can nest: when an inner one ends, the flag stays set for
// the outer one. Destroy a holder on the thread that made it, since the flag belongs to that
// thread.
KeepStoredForm::KeepStoredForm() : previous_(g_keep_stored_form) { g_keep_stored_form = true; }
KeepStoredForm::~KeepStoredForm() { g_keep_stored_form = previous_; }

std::string account_key(std::uint64_t id) { return "debrid/" + std::to_string(id); }

std::string login_key(std::string_view site, std::string_view user) {
  std::string text(site);
  // The separator keeps site "ab" with user "c" apart from site "a" with user "bc".
  text += '\n';
  text += user;
  return "login/" + hex16(fnv1a64(text));
}

// Entry i of each list belongs to element i of the record's list. Suffixes follow list order, so
// two equal logins get "login/..." and "login/...-2"; opening and sealing must both take their
// keys from here.
EntryKeys entry_keys(const settings::Settings& s) {
  std::set<std::string> used;
  const auto unique = [&](std::string key) {
    if (used.insert(key).second) return key;
    for (std::size_t n = 2;; ++n) {
      std::string candidate = key + "-" + std::to_string(n);
      // The candidate is recorded as well, so a later key that happens to equal it moves on to
      // another suffix.
      if (used.insert(candidate).second) return candidate;
    }
  };
  EntryKeys keys;
  keys.proxy = unique(std::string(kProxyKey));
  for (const auto& a : s.debrid_accounts) keys.accounts.push_back(unique(account_key(a.id)));
  for (const auto& l : s.site_logins) keys.logins.push_back(unique(login_key(l.site, l.user)));
  return keys;
}

std::optional<std::string> seal_secret_text(std::string_view secret, std::string_view key) {
  // Answered before the key is asked for, so an empty secret never causes a key file to be made.
  if (secret.empty()) return std::string();
  auto seal_key = process_key().get(true);
  if (!seal_key) {
    note_protection_failure(seal_key.error());
    return std::nullopt;
  }
  std::string sealed = detail::seal_with(*seal_key, secret, key);
  // seal_with reports failure as an empty text, which must not pass for the stored form of an
  // empty secret.
  if (sealed.empty()) {
    note_protection_failure("the cipher failed");
    return std::nullopt;
  }
  return sealed;
}

// "keychain:a" becomes "plain:keychain:a" and "plain:x" becomes "plain:plain:x"; open_secret_text
// takes exactly one marker off again. "abc" stays as it is.
std::string readable_form(std::string_view secret) {
  return looks_stored(secret) ? std::string(kPlain) + std::string(secret) : std::string(secret);
}

std::string open_secret_text(std::string_view stored, std::string_view key) {
  if (keep_stored_form()) return std::string(stored);
  if (stored.starts_with(kKeychain)) return shared_keychain()->open_reference(stored);
  // The marker comes off only when the rest looks stored. "plain:abc" is returned whole, because
  // readable_form would have written that secret as "plain:plain:abc".
  if (stored.starts_with(kPlain) && looks_stored(stored.substr(kPlain.size()))) {
    return std::string(stored.substr(kPlain.size()));
  }
  if (stored.starts_with(detail::kSealedPrefix)) {
    // Opening must not make a key: a new one could not open a text sealed under another.
    auto seal_key = process_key().get(false);
    if (!seal_key) {
      log().warn("sign-ins: the secret of {} can't be opened: {}", key, seal_key.error());
      detail::remember_unopened(key, stored, OpenFailure::key_missing);
      return {};
    }
    if (auto secret = detail::open_with(*seal_key, stored, key)) {
      // Clears a failure noted by an earlier read, so the entry is no longer reported as unopened.
      detail::forget_unopened(key);
      return std::move(*secret);
    }
    log().warn("sign-ins: the sealed secret of {} can't be opened (damaged, or sealed for another user)", key);
    detail::remember_unopened(key, stored, OpenFailure::damaged_or_foreign);
    return {};
  }
  if (stored.starts_with(kDpapi)) {
    log().warn("sign-ins: the secret of {} was protected on Windows and cannot be opened here", key);
    detail::remember_unopened(key, stored, OpenFailure::windows_protected);
    return {};
  }
  // Unmarked text is taken as the secret itself.
  return std::string(stored);
}

namespace detail {

void remember_unopened(std::string_view key, std::string_view stored, OpenFailure why) {
  auto& u = unopened();
  std::lock_guard lock(u.mutex);
  // A later failure for the same entry replaces both the text and the reason.
  u.value.insert_or_assign(std::string(key), Unopened{std::string(stored), why});
}

std::optional<std::string> unopened_stored_text(std::string_view key) {
  auto& u = unopened();
  std::lock_guard lock(u.mutex);
  auto it = u.value.find(key);
  if (it == u.value.end()) return std::nullopt;
  // Returned as a copy, since the entry may change or go once the lock is released.
  return it->second.stored;
}

void forget_unopened(std::string_view key) {
  auto& u = unopened();
  std::lock_guard lock(u.mutex);
  if (auto it = u.value.find(key); it != u.value.end()) u.value.erase(it);
}

}  // namespace detail

std::vector<UnopenedSecret> unopened_secrets() {
  auto& u = unopened();
  std::lock_guard lock(u.mutex);
  std::vector<UnopenedSecret> out;
  // The map is sorted, so the result comes in entry key order.
  for (const auto& [key, entry] : u.value) out.push_back({key, entry.why});
  return out;
}

std::string_view open_failure_text(OpenFailure why) {
  switch (why) {
    case OpenFailure::key_missing: return "the key to open it can't be read";
    case OpenFailure::damaged_or_foreign: return "it is damaged, or was saved by another user or on another computer";
    case OpenFailure::windows_protected: return "it was protected on Windows and can't be opened here";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new reason lacks its text.
  return "";
}

std::optional<std::string> protection_problem() {
  auto& p = problem();
  std::lock_guard lock(p.mutex);
  return p.value;
}

}  // namespace secrets

namespace settings {

void open_secrets(Settings& s) {
  if (secrets::keep_stored_form()) return;
  // Taken once for the whole record. The keys come from ids, sites and users, not from the
  // secrets, so opening the fields below doesn't change them.
  const secrets::EntryKeys keys = secrets::entry_keys(s);
  s.proxy_pass = secrets::open_secret_text(s.proxy_pass, keys.proxy);
  for (std::size_t i = 0; i < s.debrid_accounts.size(); ++i) {
    auto& secret = s.debrid_accounts[i].secret;
    secret = secrets::open_secret_text(secret, keys.accounts[i]);
  }
  for (std::size_t i = 0; i < s.site_logins.size(); ++i) {
    auto& password = s.site_logins[i].password;
    password = secrets::open_secret_text(password, keys.logins[i]);
  }
}

}  // namespace settings
