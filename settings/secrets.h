#pragma once
// Secrets of the settings (`proxy_pass`, each site login's password, each debrid account's
// `secret`): clear text in memory, a stored form in downloads.json.
//
// Stored forms written here: "" (no secret, or one that could not be protected), a keychain
// reference "keychain:<service>/<scope tag>/<entry key>" (the secret lives in the desktop's
// Secret Service), or "sealed:" + base64(version, nonce, ciphertext, tag): AES-256-GCM under the
// per-user key file $XDG_CONFIG_HOME/zarodownload/seal.key, with the entry key as associated data,
// so a sealed text opens only in the field it was sealed for. Read but never written: "dpapi:"
// texts from a Windows copy (they cannot be opened here and read as empty), "plain:" in front of a
// text that begins with "keychain:" or "plain:", and unmarked text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

namespace settings {
struct Settings;
}

namespace secrets {
class Keychain;
}

namespace secrets {

// The calling thread's keep-stored-form flag: while it is set, the settings readers and writers
// pass secret fields through in their stored form. The list store holds it while it writes the
// list file from a sealed copy, and while it reads the list file back during a save.
[[nodiscard]] bool keep_stored_form();
class KeepStoredForm {
 public:
  KeepStoredForm();
  ~KeepStoredForm();
  KeepStoredForm(const KeepStoredForm&) = delete;
  KeepStoredForm& operator=(const KeepStoredForm&) = delete;

 private:
  bool previous_;
};

// Entry keys: "proxy", "debrid/" + account id, "login/" + 16 lower-case hex digits of the 64-bit
// FNV-1a hash of site, line feed, user.
inline constexpr std::string_view kProxyKey = "proxy";
[[nodiscard]] std::string account_key(std::uint64_t id);
[[nodiscard]] std::string login_key(std::string_view site, std::string_view user);

// The entry keys of a record's secrets, unique within the record: a key met again gets "-2",
// then "-3"..., in the order proxy, accounts, logins (list order).
struct EntryKeys {
  std::string proxy;
  std::vector<std::string> accounts;
  std::vector<std::string> logins;
};
[[nodiscard]] EntryKeys entry_keys(const settings::Settings& s);

// The sealed form of `secret` under `key`; "" for an empty secret; nullopt when it cannot be
// protected (no per-user key file can be read or made). A failure is logged and kept as the
// protection status. Any thread.
[[nodiscard]] std::optional<std::string> seal_secret_text(std::string_view secret, std::string_view key);
// The form a secret takes in a value tree when sealing failed: the text itself, with "plain:" in
// front when it could be mistaken for a stored form. Never written to a file.
[[nodiscard]] std::string readable_form(std::string_view secret);
// The secret of a stored text read from the field of entry `key`; never fails: what cannot be
// opened gives "". Under the keep-stored-form flag the text unchanged. Keychain references are
// looked up through the shared keychain (blocking). Any thread but the "sign-ins" worker.
[[nodiscard]] std::string open_secret_text(std::string_view stored, std::string_view key);

// Why a stored secret read as empty: its field shows nothing, and the window tells the user which
// secret to type again. The stored text itself is kept over saves until a new secret replaces it.
enum class OpenFailure : std::uint8_t {
  key_missing,        // the per-user key file can't be read
  damaged_or_foreign, // damaged, or sealed by another user or on another computer
  windows_protected,  // a "dpapi:" text from a Windows copy of the settings
};
struct UnopenedSecret {
  std::string key;  // the entry key ("proxy", "debrid/3", "login/...")
  OpenFailure why = OpenFailure::damaged_or_foreign;
  bool operator==(const UnopenedSecret&) const = default;
};
// The secrets read since the start that could not be opened and were not replaced, by entry key.
// Any thread.
[[nodiscard]] std::vector<UnopenedSecret> unopened_secrets();
// "the key to open it is missing", ... (English; translated where shown).
[[nodiscard]] std::string_view open_failure_text(OpenFailure why);

// Why secrets were last left out of a save (shown by the window), or nullopt while sealing works.
[[nodiscard]] std::optional<std::string> protection_problem();

}  // namespace secrets

namespace settings {

// Opens every secret field of `s` in place (no-op under the keep-stored-form flag). Called by the
// readers after a record is complete, since an account's entry key needs its id.
void open_secrets(Settings& s);

// A copy of `s` with every secret replaced by its stored text: a keychain reference when the
// entry is confirmed in the keychain, else a sealed text, else "". Queues keychain writes for
// secrets not confirmed yet, replaces the keychain's referenced-entry set and wakes its worker.
// Never fails; `s` is unchanged. Write the copy under KeepStoredForm. Thread of the save.
[[nodiscard]] Settings seal_secrets_for_save(const Settings& s);
// The same pass against a given sign-in store instead of the process-wide one.
[[nodiscard]] Settings seal_secrets_for_save(const Settings& s, const std::shared_ptr<secrets::Keychain>& keychain);

}  // namespace settings
