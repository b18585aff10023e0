/*
 * Checks how secrets are stored: sealed with a per-user key file, or moved into the system's
 * keychain with a reference left in the settings. The usual path is seal_secrets_for_save, which
 * returns a copy with the secrets in stored form, then saved_text, which writes that copy
 * unchanged, then read_from_text, which opens it again. The keychain works in the background, so
 * tests call wait_idle before they look at its entries, status or reports. Texts that could not be
 * opened are remembered outside the record, so the order of reads and saves within a test matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <tuple>

#include "settings/internal/seal_key.h"
#include "settings/keychain.h"
#include "settings/secrets.h"
#include "settings/settings_json.h"
#include "app/tests/fake_keyring.h"
#include "app/tests/settings_samples.h"
#include "app/tests/test_env.h"

namespace {

using settings::Settings;
namespace fs = std::filesystem;

// Has the shape of the tags that keychain_scope_tag gives: eight hex digits. It separates the
// entries of one scope from those of others under the same service name.
constexpr const char* kTag = "0123abcd";
constexpr const char* kService = "Zaro-test-";

// A keychain on top of a fake keyring. The fake and the test share the state, so a test can set up
// behaviour in advance, look at entries afterwards, and still read the state once the keychain is
// gone.
struct Store {
  std::shared_ptr<zdtest::FakeStore> state = std::make_shared<zdtest::FakeStore>();
  std::shared_ptr<secrets::Keychain> keychain;
  // The probe answer is set before the keychain exists, so no question can meet an earlier value.
  // Passing enabled as false stands for a portable copy, which must leave the keychain alone.
  explicit Store(secrets::KeyringBackend::Probe probe = secrets::KeyringBackend::Probe::ready, bool enabled = true) {
    state->probe = probe;
    keychain = std::make_shared<secrets::Keychain>(
        std::make_unique<zdtest::FakeKeyring>(state),
        secrets::KeychainConfig{.service = kService, .tag = kTag, .enabled = enabled, .worker_allowed = true});
  }
  // Counts attempts, including those the store refuses. The lock is needed because the keychain's
  // background work changes the same state.
  int writes() {
    std::lock_guard lock(state->mutex);
    return state->writes;
  }
  // An entry is named by the service and by tag/key, so holds("debrid/5") looks for
  // "0123abcd/debrid/5".
  bool holds(const std::string& key) {
    std::lock_guard lock(state->mutex);
    return state->entries.contains(secrets::Entry{kService, std::string(kTag) + "/" + key});
  }
};

// Writes a record whose secrets are already in stored form. Without the guard write_object would
// seal them once more, and reading would give back the stored text and not the secret. The guard
// ends with this function, so a read that follows opens secrets as usual.
std::string saved_text(const Settings& sealed) {
  secrets::KeepStoredForm keep;
  return settings::write_object(sealed);
}

// Gives, for example, "keychain:Zaro-test-/0123abcd/proxy": service, tag and key, parted by
// slashes.
std::string ref_text(const std::string& key) { return std::string("keychain:") + kService + "/" + kTag + "/" + key; }

TEST(SealedText, OpensOnlyWithItsKeyAndEntry) {
  // The key goes into a folder of its own, so its mode can be checked along with that of the file.
  const fs::path file = zdtest::root() / "keys" / "a" / "seal.key";
  auto key = secrets::detail::load_seal_key(file, true, std::nullopt);
  ASSERT_TRUE(key.has_value()) << key.error();
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A second load must read the same key back. A fresh key per load would make earlier sealed
  // texts impossible to open.
  EXPECT_EQ(secrets::detail::load_seal_key(file, true, std::nullopt), key) << "made once, then read";

  const std::string sealed = secrets::detail::seal_with(*key, "hunter2 ü", "proxy");
  ASSERT_TRUE(sealed.starts_with("sealed:"));
  EXPECT_NE(secrets::detail::seal_with(*key, "hunter2 ü", "proxy"), sealed) << "fresh nonce each time";
  EXPECT_EQ(secrets::detail::open_with(*key, sealed, "proxy"), "hunter2 ü");
  // The entry name takes part in the sealing, so a sealed text copied to another entry does not
  // open there, even with the right key.
  EXPECT_EQ(secrets::detail::open_with(*key, sealed, "debrid/7"), std::nullopt) << "bound to its entry";
  auto other = secrets::detail::load_seal_key(zdtest::root() / "keys" / "b" / "seal.key", true, std::nullopt);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(secrets::detail::open_with(*other, sealed, "proxy"), std::nullopt);
  // Starts at 7, the length of "sealed:", so the marker stays whole. Steps of 5 reach each place
  // within the four-character groups of base64: offsets 0, 5, 10 and 15 fall on places 0, 1, 2 and
  // 3.
  for (std::size_t at = 7; at < sealed.size(); at += 5) {
    std::string tampered = sealed;
    // Picks a letter that differs from the present one, so the text really changes at this place.
    tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
    EXPECT_EQ(secrets::detail::open_with(*key, tampered, "proxy"), std::nullopt) << at;
  }
  // Cuts off one whole base64 group. What is left still decodes, so the refusal has to come from
  // opening the text.
  EXPECT_EQ(secrets::detail::open_with(*key, sealed.substr(0, sealed.size() - 4), "proxy"), std::nullopt);
  EXPECT_EQ(secrets::detail::base64_decode("QQ="), std::nullopt);
  // "QQ==" holds the 8 bits of "A" plus 4 spare bits that are zero. "QR==" gives the same byte
  // with a spare bit set, and it is refused, so a value has one accepted spelling.
  EXPECT_EQ(secrets::detail::base64_decode("QR=="), std::nullopt) << "stray bits";
  EXPECT_EQ(secrets::detail::base64_decode("QQ=="), "A");
}

// Covers when a key file is refused, and that the error names both the file and the reason.
TEST(SealedText, KeyFileRules) {
  const fs::path dir = zdtest::root() / "rules";
  fs::create_directories(dir / "data");
  struct Case {
    const char* name;
    fs::path file;
    // Puts the file in place before the load; the rows without a file pass nullptr.
    std::function<void(const fs::path&)> prepare;
    bool create;
    std::optional<fs::path> data_dir;
    std::string want_error;  // empty: the key loads
  };
  // The bytes go first and the mode second, because a file with owner_read alone could not be
  // opened for writing. The unnamed stream closes at the end of its statement, so the contents are
  // complete before the mode changes.
  const auto write = [](const fs::path& f, std::string bytes, fs::perms mode) {
    std::ofstream(f, std::ios::binary) << bytes;
    fs::permissions(f, mode);
  };
  // Two of the bad files are loaded with create set to true and are still refused: creating
  // applies to a missing file and does not replace a bad one. A location in the data folder is
  // refused even though the key could be made there, since a copy of that folder would carry the
  // key along with the sealed texts. The good file has only owner_read, so write permission is not
  // required.
  const Case cases[] = {
      {"missing, not made", dir / "none.key", nullptr, false, std::nullopt, "it is missing"},
      {"readable by others", dir / "open.key",
       [&](const fs::path& f) { write(f, std::string(32, 'k'), fs::perms::owner_read | fs::perms::group_read); }, true,
       std::nullopt, "others may read it (its mode must be 0600)"},
      {"wrong size", dir / "short.key", [&](const fs::path& f) { write(f, "short", fs::perms::owner_read); }, true,
       std::nullopt, "it is not 32 bytes long"},
      {"inside the data folder", dir / "data" / "seal.key", nullptr, true, dir / "data", "it lies in the data folder"},
      {"a good file", dir / "good.key", [&](const fs::path& f) { write(f, std::string(32, 'k'), fs::perms::owner_read); },
       false, dir / "data", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Calling an empty std::function throws, so rows without a preparation have to be skipped
    // here.
    if (c.prepare) c.prepare(c.file);
    auto key = secrets::detail::load_seal_key(c.file, c.create, c.data_dir);
    if (c.want_error.empty()) {
      EXPECT_TRUE(key.has_value());
    } else {
      ASSERT_FALSE(key.has_value());
      EXPECT_EQ(key.error(), "the key file " + c.file.string() + " can't be used: " + c.want_error);
    }
  }
}

TEST(Secrets, OnlyATestServiceNameReplacesTheProgramsOwn) {
  // The prefix must match exactly, final hyphen and case included. A slash is refused because
  // references use the first slash to end the service name. With any refused value the program's
  // own name stays in force.
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {std::nullopt, "Zaro Download"},
      {"Zaro-test-", "Zaro-test-"},
      {"Zaro-test-keyring", "Zaro-test-keyring"},
      {"Zaro-test", "Zaro Download"},
      {"zaro-test-x", "Zaro Download"},
      {"Zaro-test-a/b", "Zaro Download"},
      {"Zaro-test-\xff", "Zaro Download"},
  };
  const char* before = std::getenv("VORQ_KEYCHAIN_SERVICE");
  // Copies the value at once, because the pointer from getenv may stop being valid when the
  // variable is changed below.
  const std::optional<std::string> saved = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
  for (const auto& [value, service] : cases) {
    if (value) {
      ::setenv("VORQ_KEYCHAIN_SERVICE", value->c_str(), 1);
    } else {
      ::unsetenv("VORQ_KEYCHAIN_SERVICE");
    }
    EXPECT_EQ(secrets::keychain_service_name(), service) << value.value_or("unset");
  }
  // The environment belongs to the whole process, so the earlier state is put back, including the
  // case where the variable was not set.
  if (saved) {
    ::setenv("VORQ_KEYCHAIN_SERVICE", saved->c_str(), 1);
  } else {
    ::unsetenv("VORQ_KEYCHAIN_SERVICE");
  }
}

// These names and tags are kept in keychains and in saved references. If the way they are built
// changed, entries stored earlier would no longer be found.
TEST(Secrets, EntryKeysAndScope) {
  EXPECT_EQ(secrets::keychain_scope_tag("abc"), "e25ef552");
  EXPECT_EQ(secrets::keychain_scope_tag(""), "4fd0bfc1");
  EXPECT_EQ(secrets::keychain_scope_tag("ABC"), "e25ef552") << "lower-cased first";
  EXPECT_EQ(secrets::account_key(7), "debrid/7");
  char want[40];
  // A login key is "login/" and 16 hex digits of the hash of site, line break and user. The line
  // break keeps "ab" with "c" apart from "a" with "bc". The result takes 23 bytes with its end
  // mark, well within the buffer.
  std::snprintf(want, sizeof want, "login/%016llx", static_cast<unsigned long long>(secrets::fnv1a64("site\nuser")));
  EXPECT_EQ(secrets::login_key("site", "user"), want);
  Settings s;
  // Equal logins, and accounts with equal ids, get "-2", "-3" and so on in list order, while the
  // first keeps the bare key. The key of a repeated entry therefore depends on its place among its
  // equals.
  s.site_logins = {{"site", "user", "a"}, {"site", "user", "b"}, {"site", "user", "c"}};
  s.debrid_accounts = {settings::DebridAccount{.id = 7}, settings::DebridAccount{.id = 7}};
  const secrets::EntryKeys keys = secrets::entry_keys(s);
  EXPECT_EQ(keys.proxy, "proxy");
  EXPECT_EQ(keys.accounts, (std::vector<std::string>{"debrid/7", "debrid/7-2"}));
  EXPECT_EQ(keys.logins, (std::vector<std::string>{want, std::string(want) + "-2", std::string(want) + "-3"}));
  // The service ends at the first slash and the rest is the entry name, which must hold both a tag
  // and a key. The refused texts lack a part, have an empty service or carry another marker.
  EXPECT_EQ(secrets::parse_keychain_ref("keychain:svc/tag/proxy"), (secrets::Entry{"svc", "tag/proxy"}));
  for (const char* bad : {"keychain:svc", "keychain:/tag/key", "keychain:svc/tag", "keychain:svc/", "plain:svc/a/b"}) {
    EXPECT_EQ(secrets::parse_keychain_ref(bad), std::nullopt) << bad;
  }
}

TEST(Secrets, WritersSealUnlessKeptInStoredForm) {
  Settings s = settings::default_settings();
  // This is a secret typed by a user that happens to look like a reference. Written as it stands,
  // it would be taken for one on the next read.
  s.proxy_pass = "keychain:not/a/reference";
  const std::string sealed = settings::write_object(s);
  EXPECT_EQ(sealed.find("keychain:not"), std::string::npos);
  EXPECT_EQ(s.proxy_pass, "keychain:not/a/reference") << "the record is not changed";
  EXPECT_EQ(settings::read_from_text(sealed)->proxy_pass, s.proxy_pass);
  // Inside the guard the same text goes out unchanged, as a genuine reference has to.
  EXPECT_NE(saved_text(s).find("\"proxy_pass\": \"keychain:not/a/reference\""), std::string::npos);
  // The writer that builds a value tree must follow the same rule as the one that writes text.
  const json::Value tree = settings::write_value_object(s);
  EXPECT_TRUE(tree.find("proxy_pass")->as_string()->starts_with("sealed:"));
  struct Case {
    const char* secret;
    const char* readable;
  };
  // The marker is added only to secrets that begin like a stored form, so "abc" stays as it is and
  // "plain:x" becomes "plain:plain:x". Opening takes off one marker and gives back the secret.
  for (const Case& c : {Case{"abc", "abc"}, Case{"keychain:x", "plain:keychain:x"}, Case{"plain:x", "plain:plain:x"},
                       Case{"sealed:x", "plain:sealed:x"}, Case{"dpapi:x", "plain:dpapi:x"}}) {
    EXPECT_EQ(secrets::readable_form(c.secret), c.readable);
    EXPECT_EQ(secrets::open_secret_text(c.readable, "proxy"), c.secret);
  }
}

// Secrets that look like stored forms are sealed like any other and open back unchanged; an
// empty secret stays empty.
TEST(SealSecrets, TextsThatLookStoredRoundTrip) {
  // With no keychain the outcome is the sealed form, whatever the timing of the background work.
  Store store(secrets::KeyringBackend::Probe::unavailable);
  for (const char* secret : {"keychain:a", "keychain:", "plain:plain:a", "plain:abc", "plain:", "sealed:x",
                             "dpapi:QUJD", "Łódź 東京 \"quoted\""}) {
    SCOPED_TRACE(secret);
    Settings s = settings::default_settings();
    s.proxy_pass = secret;
    const Settings sealed = settings::seal_secrets_for_save(s, store.keychain);
    EXPECT_TRUE(sealed.proxy_pass.starts_with("sealed:"));
    const std::string file = saved_text(sealed);
    EXPECT_EQ(file.find(secret), std::string::npos) << "never in the clear";
    auto back = settings::read_from_text(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->proxy_pass, secret);
  }
  Settings empty = settings::default_settings();
  EXPECT_EQ(settings::seal_secrets_for_save(empty, store.keychain).proxy_pass, "");
}

// A stored text that cannot be opened reads as empty, but never silently: it is listed with the
// reason, for the window to ask for the secret again, until a new secret replaces it.
TEST(SealSecrets, UnreadableStoredFormsAreNamedWithTheirReason) {
  Store store(secrets::KeyringBackend::Probe::unavailable);
  Settings good = settings::default_settings();
  good.proxy_pass = "pw";
  // A genuine sealed text to damage below. It was made for "proxy" and is placed in an account, so
  // its entry does not match either; both causes are reported as damaged_or_foreign.
  const std::string sealed = settings::seal_secrets_for_save(good, store.keychain).proxy_pass;
  // A "dpapi:" text is classed by its marker alone: the row with bad base64 gives the same reason
  // as the well-formed one. The "cut short" row keeps the marker and five characters.
  const std::tuple<const char*, std::string, secrets::OpenFailure> cases[] = {
      {"damaged", sealed.substr(0, sealed.size() - 4) + "AAAA", secrets::OpenFailure::damaged_or_foreign},
      {"cut short", sealed.substr(0, 12), secrets::OpenFailure::damaged_or_foreign},
      {"not base64", "sealed:%%%", secrets::OpenFailure::damaged_or_foreign},
      {"empty sealed", "sealed:", secrets::OpenFailure::damaged_or_foreign},
      {"windows form", "dpapi:AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAA", secrets::OpenFailure::windows_protected},
      {"windows form, bad base64", "dpapi:***", secrets::OpenFailure::windows_protected},
  };
  for (const auto& [name, stored, why] : cases) {
    SCOPED_TRACE(name);
    Settings s = settings::default_settings();
    s.debrid_accounts = {settings::DebridAccount{.id = 77, .secret = stored}};
    // saved_text puts the bad text into the file untouched. The read that follows tries to open
    // it, fails, and lists it under its entry key.
    auto back = settings::read_from_text(saved_text(s));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->debrid_accounts[0].secret, "");
    const auto listed = secrets::unopened_secrets();
    // Searches the list and does not compare it as a whole, since it is not tied to this record
    // and may hold entries from other reads.
    EXPECT_NE(std::ranges::find(listed, secrets::UnopenedSecret{"debrid/77", why}), listed.end());
    EXPECT_FALSE(secrets::open_failure_text(why).empty());
    // The record read back has an empty secret, yet the save returns the old stored text. It is
    // remembered by entry key, here "debrid/77".
    EXPECT_EQ(settings::seal_secrets_for_save(*back, store.keychain).debrid_accounts[0].secret, stored)
        << "kept over a save";
  }
  Settings replaced = settings::default_settings();
  // Saving a real secret under the same entry key ends the remembered failure.
  replaced.debrid_accounts = {settings::DebridAccount{.id = 77, .secret = "new"}};
  (void)settings::seal_secrets_for_save(replaced, store.keychain);
  const auto listed = secrets::unopened_secrets();
  // Looks by key alone, so an entry left behind with any reason would be found.
  EXPECT_EQ(std::ranges::find(listed, "debrid/77", &secrets::UnopenedSecret::key), listed.end());
}

// No credential store: every secret is sealed with the per-user key and reads back.
TEST(SealSecrets, WithoutAKeychainSecretsAreSealedWithThePerUserKey) {
  Store store(secrets::KeyringBackend::Probe::unavailable);
  const Settings s = zdtest::full_record();
  const Settings sealed = settings::seal_secrets_for_save(s, store.keychain);
  EXPECT_EQ(s, zdtest::full_record()) << "the record passed in is unchanged";
  EXPECT_TRUE(sealed.proxy_pass.starts_with("sealed:"));
  EXPECT_TRUE(sealed.debrid_accounts[0].secret.starts_with("sealed:"));
  EXPECT_EQ(sealed.debrid_accounts[1].secret, "") << "an empty secret stays empty";
  EXPECT_TRUE(sealed.site_logins[0].password.starts_with("sealed:"));
  // Puts the original secrets back into the sealed copy. If the two records are then equal,
  // sealing changed no other field.
  Settings rest = sealed;
  rest.proxy_pass = s.proxy_pass;
  rest.debrid_accounts = s.debrid_accounts;
  rest.site_logins = s.site_logins;
  EXPECT_EQ(rest, s) << "only the secrets differ";

  const std::string text = saved_text(sealed);
  for (const char* secret : {"pr0xy pass", "s3cret", "other", "t0k"}) EXPECT_EQ(text.find(secret), std::string::npos);
  auto back = settings::read_from_text(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, s);

  // The key was made by the first seal that needed it. It lies in the config folder, apart from
  // the settings text that it opens.
  const fs::path key_file = zdtest::root() / "config" / "zarodownload" / "seal.key";
  struct stat st {};
  ASSERT_EQ(::stat(key_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  store.keychain->wait_idle();
  EXPECT_EQ(store.keychain->status(), secrets::StorageStatus::unavailable);
  // Taken once the keychain has settled as unavailable, so any increase after this would come from
  // the next save.
  const int writes = store.writes();
  EXPECT_TRUE(settings::seal_secrets_for_save(s, store.keychain).proxy_pass.starts_with("sealed:"));
  store.keychain->wait_idle();
  EXPECT_EQ(store.writes(), writes) << "no writes are queued while no store answers";
}

TEST(SealSecrets, DamagedOrMovedSealedTextsReadEmpty) {
  Store store(secrets::KeyringBackend::Probe::unavailable);
  Settings s = settings::default_settings();
  s.proxy_pass = "pw";
  s.debrid_accounts = {settings::DebridAccount{.id = 3, .secret = "token"}};
  Settings sealed = settings::seal_secrets_for_save(s, store.keychain);
  Settings tampered = sealed;
  // Index 10 lies beyond the seven characters of "sealed:", so the damage hits the contents and
  // not the marker.
  tampered.proxy_pass[10] = tampered.proxy_pass[10] == 'x' ? 'y' : 'x';
  tampered.debrid_accounts[0].secret = sealed.proxy_pass;  // sealed for "proxy", not "debrid/3"
  auto back = settings::read_from_text(saved_text(tampered));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->proxy_pass, "");
  EXPECT_EQ(back->debrid_accounts[0].secret, "");
}

// A secret that cannot be opened here (sealed for another user, or on Windows) reads as empty,
// but a save keeps its stored text, so it is not lost; a new secret replaces it.
TEST(SealSecrets, AnUnopenedSecretKeepsItsStoredTextOverSaves) {
  Store store(secrets::KeyringBackend::Probe::unavailable);
  Settings s = settings::default_settings();
  s.proxy_pass = "pw";
  s.site_logins = {settings::SiteLogin{.site = "example.org", .user = "me", .password = "x"}};
  Settings sealed = settings::seal_secrets_for_save(s, store.keychain);
  Settings foreign = sealed;
  foreign.proxy_pass = sealed.site_logins[0].password;  // sealed for another entry: cannot open
  foreign.site_logins[0].password = "dpapi:AQAAANCMnd8BFdERjHoAwE";
  auto back = settings::read_from_text(saved_text(foreign));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->proxy_pass, "");
  EXPECT_EQ(back->site_logins[0].password, "");

  // The record now has empty secrets, but nothing new was entered, so the save writes the
  // remembered texts. Otherwise one start without the right key would wipe them from the file.
  const Settings again = settings::seal_secrets_for_save(*back, store.keychain);
  EXPECT_EQ(again.proxy_pass, foreign.proxy_pass);
  EXPECT_EQ(again.site_logins[0].password, "dpapi:AQAAANCMnd8BFdERjHoAwE");

  Settings changed = *back;
  changed.proxy_pass = "new";
  const Settings resealed = settings::seal_secrets_for_save(changed, store.keychain);
  EXPECT_TRUE(resealed.proxy_pass.starts_with("sealed:"));
  EXPECT_NE(resealed.proxy_pass, foreign.proxy_pass);
  auto reread = settings::read_from_text(saved_text(resealed));
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(reread->proxy_pass, "new");
  // Clearing works at this point because saving "new" dropped the remembered text. An empty secret
  // saved straight after the failed read would have brought the old text back.
  changed.proxy_pass = "";
  EXPECT_EQ(settings::seal_secrets_for_save(changed, store.keychain).proxy_pass, "") << "the old text was replaced";
}

TEST(SealSecrets, ACopiedListFileAloneRevealsNoSecret) {
  Store store(secrets::KeyringBackend::Probe::unavailable);
  Settings s = settings::default_settings();
  s.proxy_pass = "pw-123";
  s.debrid_accounts = {settings::DebridAccount{.id = 1, .secret = "token-456"}};
  const fs::path file = zdtest::root() / "copied.json";
  // The unnamed stream closes at the end of the statement, so the child process finds the complete
  // file.
  std::ofstream(file) << saved_text(settings::seal_secrets_for_save(s, store.keychain));
  const fs::path elsewhere = zdtest::root() / "other-user";
  fs::create_directories(elsewhere);
  // Points the session bus at a socket that does not exist, so the child can reach no credential
  // store and depends on the key file alone.
  const std::vector<std::string> no_bus{"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
  // Runs this program again as a child that prints the proxy password and the account secret, a
  // line for each. With the same config folder it finds the same key and opens both.
  auto same_user = zdtest::run_self({"--zd-read-settings", file.string()}, no_bus);
  ASSERT_TRUE(same_user.has_value());
  EXPECT_EQ(*same_user, "pw-123\ntoken-456\n");
  // Another config and home folder means another key, so both lines come out empty although the
  // settings file is the same.
  auto other_user = zdtest::run_self({"--zd-read-settings", file.string()},
                                     {no_bus[0], "XDG_CONFIG_HOME=" + elsewhere.string(), "HOME=" + elsewhere.string()});
  ASSERT_TRUE(other_user.has_value());
  EXPECT_EQ(*other_user, "\n\n");
}

// No folder can be created under /proc, so the child can neither find nor make a key. The secret
// must then be missing from the output and not appear in readable form.
TEST(SealSecrets, ASecretThatCannotBeSealedIsLeftOut) {
  auto out = zdtest::run_self({"--zd-seal-proxy", "hunter2"},
                              {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "XDG_CONFIG_HOME=/proc/zd-none",
                               "HOME=/proc/zd-none"});
  ASSERT_TRUE(out.has_value());
  EXPECT_NE(out->find("\"proxy_pass\": \"\""), std::string::npos);
  EXPECT_EQ(out->find("hunter2"), std::string::npos);
}

TEST(SealSecrets, SecretsMoveIntoTheKeychainOverSaves) {
  Store store;
  const Settings s = zdtest::full_record();
  // The first save queues the write to the keychain but can't depend on it yet, so the file gets
  // the sealed text. A crash before the entry exists would then lose nothing.
  const Settings first = settings::seal_secrets_for_save(s, store.keychain);
  EXPECT_TRUE(first.proxy_pass.starts_with("sealed:")) << "not confirmed yet";
  store.keychain->wait_idle();
  EXPECT_EQ(store.keychain->status(), secrets::StorageStatus::kept);
  const secrets::EntryKeys keys = secrets::entry_keys(s);
  {
    std::lock_guard lock(store.state->mutex);
    EXPECT_EQ(store.state->entries.size(), 4u) << "proxy, one account with a secret, two logins";
    // The label joins host and port with a colon and leaves the spaces around the port as they
    // were entered.
    const auto& proxy = store.state->entries.at({kService, std::string(kTag) + "/proxy"});
    EXPECT_EQ(proxy, (std::pair<std::string, std::string>{"Zaro Download: proxy server socks5h://127.0.0.1: 3128 ",
                                                           "pr0xy pass"}));
    EXPECT_EQ(store.state->entries.at({kService, std::string(kTag) + "/debrid/7"}).first, "Zaro Download: AllDebrid (bob)");
    EXPECT_EQ(store.state->entries.at({kService, std::string(kTag) + "/" + keys.logins[1]}).first,
              "Zaro Download: example.org/files (alice)");
  }
  // The same record saved again: the entries are confirmed by now, so references take the place of
  // sealed texts.
  const Settings second = settings::seal_secrets_for_save(s, store.keychain);
  EXPECT_EQ(second.proxy_pass, ref_text("proxy"));
  EXPECT_EQ(second.debrid_accounts[0].secret, ref_text("debrid/7"));
  EXPECT_EQ(second.debrid_accounts[1].secret, "");
  EXPECT_EQ(second.site_logins[0].password, ref_text(keys.logins[0]));
  EXPECT_EQ(second.site_logins[1].password, ref_text(keys.logins[0] + "-2"));

  // Read back through the store.
  EXPECT_EQ(store.keychain->open_reference(second.proxy_pass), "pr0xy pass");

  // A changed secret goes back to the sealed form until its own write is confirmed. A reference at
  // this point would lead to the old password.
  Settings changed = s;
  changed.proxy_pass = "changed";
  EXPECT_TRUE(settings::seal_secrets_for_save(changed, store.keychain).proxy_pass.starts_with("sealed:"));
  store.keychain->wait_idle();
  EXPECT_EQ(settings::seal_secrets_for_save(changed, store.keychain).proxy_pass, ref_text("proxy"));
}

TEST(SealSecrets, AFailedWriteIsHeldBackUntilTheSecretChanges) {
  Store store;
  store.state->fail_writes = true;
  Settings s = settings::default_settings();
  s.proxy_pass = "pw";
  EXPECT_TRUE(settings::seal_secrets_for_save(s, store.keychain).proxy_pass.starts_with("sealed:"));
  store.keychain->wait_idle();
  // A refused write counts as an attempt, so this shows that the keychain was tried once.
  EXPECT_EQ(store.writes(), 1);
  EXPECT_TRUE(settings::seal_secrets_for_save(s, store.keychain).proxy_pass.starts_with("sealed:"));
  store.keychain->wait_idle();
  EXPECT_EQ(store.writes(), 1) << "held back: not queued again";
  auto reports = store.keychain->reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), "sign-ins: proxy couldn't be written to the keychain (refused); kept in the settings");
  // A new value lifts the hold and leads to one more attempt.
  s.proxy_pass = "pw2";
  (void)settings::seal_secrets_for_save(s, store.keychain);
  store.keychain->wait_idle();
  EXPECT_EQ(store.writes(), 2);
}

TEST(SealSecrets, OnlyAWriteThatReadsBackCountsAsStored) {
  Store store;
  // The fake accepts the write but stores something else. The keychain reads each entry back, so
  // it must notice this and go on using the sealed text.
  store.state->garble_writes = true;
  Settings s = settings::default_settings();
  s.proxy_pass = "pw";
  (void)settings::seal_secrets_for_save(s, store.keychain);
  store.keychain->wait_idle();
  EXPECT_FALSE(store.keychain->busy());
  EXPECT_EQ(store.keychain->stored_count(), 0u);
  EXPECT_EQ(store.keychain->reports().back(),
            "sign-ins: proxy couldn't be written to the keychain (it reads back otherwise); kept in the settings");
  EXPECT_TRUE(settings::seal_secrets_for_save(s, store.keychain).proxy_pass.starts_with("sealed:"));

  store.state->garble_writes = false;
  // A different value is needed, because the write of "pw" has failed and is held back.
  s.proxy_pass = "pw2";
  s.debrid_accounts = {settings::DebridAccount{.id = 2, .secret = "tok"}};
  (void)settings::seal_secrets_for_save(s, store.keychain);
  store.keychain->wait_idle();
  // The proxy password and the one account secret.
  EXPECT_EQ(store.keychain->stored_count(), 2u) << "one per confirmed secret";
  EXPECT_EQ(settings::seal_secrets_for_save(s, store.keychain).proxy_pass, ref_text("proxy"));
}

// A poll does not wait: the first one returns "unknown" and starts the question in the background,
// and later ones return the answer. A portable copy knows its status from the start, so it asks
// nothing and reports nothing.
TEST(SealSecrets, AStatusPollAsksTheKeychainOnce) {
  struct Case {
    secrets::KeyringBackend::Probe probe;
    bool enabled;
    secrets::StorageStatus first, answer;
    const char* line;
  };
  using P = secrets::KeyringBackend::Probe;
  using S = secrets::StorageStatus;
  const Case cases[] = {
      {P::ready, true, S::unknown, S::kept, "sign-ins: kept in the system's keychain"},
      {P::locked, true, S::unknown, S::locked, "sign-ins: the keychain is locked; kept in the settings"},
      {P::unavailable, true, S::unknown, S::unavailable,
       "sign-ins: no keychain (no Secret Service answered); kept in the settings"},
      {P::ready, false, S::portable, S::portable, nullptr},
  };
  for (const auto& c : cases) {
    Store store(c.probe, c.enabled);
    EXPECT_EQ(store.keychain->poll_status(), c.first);
    store.keychain->wait_idle();
    EXPECT_EQ(store.keychain->poll_status(), c.answer);
    const auto reports = store.keychain->reports();
    if (c.line == nullptr) {
      EXPECT_TRUE(reports.empty());
    } else {
      // Compares the full list, so a second question that added a second report would fail here.
      EXPECT_EQ(reports, std::vector<std::string>{c.line});
    }
  }
}

// A store that never answers holds up no one: the keychain going away (the program's end) cancels
// the question under way instead of waiting out the bus's time-out.
TEST(SealSecrets, AKeychainThatNeverAnswersDoesNotHoldUpTheEnd) {
  Store store;
  {
    std::lock_guard lock(store.state->mutex);
    // Set before the first poll, so the question that it starts is one that gets no answer.
    store.state->silent = true;
  }
  EXPECT_EQ(store.keychain->poll_status(), secrets::StorageStatus::unknown);
  {
    std::unique_lock lock(store.state->mutex);
    // Waits until the question has really begun, so the reset below has something to cancel. The
    // predicate covers a signal sent before the wait as well as a spurious wake-up, and the time
    // limit keeps a broken run from hanging.
    ASSERT_TRUE(store.state->changed.wait_for(lock, std::chrono::seconds(10), [&] { return store.state->probing; }));
  }
  const auto start = std::chrono::steady_clock::now();
  // Drops the last reference, so the keychain is destroyed within the measured span. The fake's
  // state lives on in the store and can be read afterwards.
  store.keychain.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  std::lock_guard lock(store.state->mutex);
  EXPECT_TRUE(store.state->cancelled);
}

TEST(SealSecrets, WithoutAKeychainReferencesAreKeptUnread) {
  Store store(secrets::KeyringBackend::Probe::unavailable);
  {
    std::lock_guard lock(store.state->mutex);
    // The entry does exist, so the empty answer below comes from the keychain being out of reach
    // and not from a missing entry.
    store.state->entries[{kService, std::string(kTag) + "/proxy"}] = {"label", "pw"};
  }
  EXPECT_EQ(store.keychain->open_reference(ref_text("proxy")), "");
  EXPECT_EQ(store.keychain->status(), secrets::StorageStatus::unavailable);
  EXPECT_EQ(store.keychain->reports().back(),
            "sign-ins: proxy can't be read from the keychain (no keychain); its reference is kept");
  EXPECT_TRUE(store.keychain->holds_unread_reference("proxy"));
  // The proxy password is empty in this record, but the reference could not be read, so the save
  // keeps it. Once a keychain answers again, the password can be found through it.
  EXPECT_EQ(settings::seal_secrets_for_save(settings::default_settings(), store.keychain).proxy_pass, ref_text("proxy"));
}

TEST(SealSecrets, ALockedKeychainIsNeverPruned) {
  Store store(secrets::KeyringBackend::Probe::locked);
  {
    std::lock_guard lock(store.state->mutex);
    // No setting refers to this entry, so with an open keychain it would be due for removal. The
    // store is locked, and the entry must stay.
    store.state->entries[{kService, std::string(kTag) + "/debrid/3"}] = {"label", "old"};
  }
  (void)settings::seal_secrets_for_save(settings::default_settings(), store.keychain);
  store.keychain->prune_after_save();
  store.keychain->wait_idle();
  EXPECT_EQ(store.keychain->status(), secrets::StorageStatus::locked);
  EXPECT_TRUE(store.holds("debrid/3"));
}

TEST(SealSecrets, ALockedKeychainGetsNoWrites) {
  Store store(secrets::KeyringBackend::Probe::locked);
  Settings s = settings::default_settings();
  s.proxy_pass = "pw";
  (void)settings::seal_secrets_for_save(s, store.keychain);
  store.keychain->wait_idle();
  EXPECT_EQ(store.keychain->status(), secrets::StorageStatus::locked);
  // A new value rules out the hold on unchanged secrets as the reason for the missing writes: the
  // lock alone must prevent them.
  s.proxy_pass = "pw2";
  EXPECT_TRUE(settings::seal_secrets_for_save(s, store.keychain).proxy_pass.starts_with("sealed:"));
  store.keychain->wait_idle();
  EXPECT_EQ(store.writes(), 0);
}

TEST(SealSecrets, APortableCopyKeepsSecretsSealed) {
  // The store is ready to answer here, so only the disabled setting can account for the sealed
  // text and the lack of writes.
  Store store(secrets::KeyringBackend::Probe::ready, /*enabled=*/false);
  Settings s = settings::default_settings();
  s.proxy_pass = "pw";
  EXPECT_TRUE(settings::seal_secrets_for_save(s, store.keychain).proxy_pass.starts_with("sealed:"));
  store.keychain->prune_after_save();
  store.keychain->wait_idle();
  EXPECT_EQ(store.keychain->status(), secrets::StorageStatus::portable);
  EXPECT_EQ(store.writes(), 0);
}

TEST(SealSecrets, PruningRemovesEntriesNoSavedSettingRefersTo) {
  Store store;
  {
    std::lock_guard lock(store.state->mutex);
    // The same service name with another tag, as a second copy of the program with its own scope
    // would leave it.
    store.state->entries[{kService, "ffffffff/proxy"}] = {"other scope", "x"};
  }
  Settings s = settings::default_settings();
  s.proxy_pass = "pw";
  s.debrid_accounts = {settings::DebridAccount{.id = 5, .secret = "tok"}};
  (void)settings::seal_secrets_for_save(s, store.keychain);
  store.keychain->wait_idle();
  // Removing the account and saving again leaves "debrid/5" without a setting that refers to it.
  // The prune goes by what was last saved, so it has to come after that save.
  s.debrid_accounts.clear();
  (void)settings::seal_secrets_for_save(s, store.keychain);
  store.keychain->prune_after_save();
  store.keychain->wait_idle();
  EXPECT_TRUE(store.holds("proxy"));
  EXPECT_FALSE(store.holds("debrid/5"));
  {
    std::lock_guard lock(store.state->mutex);
    EXPECT_TRUE(store.state->entries.contains({kService, "ffffffff/proxy"})) << "another scope is left alone";
  }
  const auto reports = store.keychain->reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), "sign-ins: debrid/5 removed from the keychain");
}

TEST(SealSecrets, AnUnreadableReferenceIsWrittenAgain) {
  Store store;
  const std::string missing = ref_text("proxy");
  // The store answers but has no such entry. The result is empty, and the reference is remembered
  // all the same, as it is when no keychain can be reached.
  EXPECT_EQ(store.keychain->open_reference(missing), "");
  EXPECT_EQ(store.keychain->reports().back(),
            "sign-ins: proxy can't be read from the keychain (no such entry); its reference is kept");
  // A reference without service, tag and key also reads as empty.
  EXPECT_EQ(store.keychain->open_reference("keychain:broken"), "");
  Settings s = settings::default_settings();
  // The secret is empty because it could not be read, so the save keeps the reference. The new
  // secret below replaces it and is sealed until the keychain confirms the entry.
  const Settings sealed = settings::seal_secrets_for_save(s, store.keychain);
  EXPECT_EQ(sealed.proxy_pass, missing);
  s.proxy_pass = "new secret";
  EXPECT_TRUE(settings::seal_secrets_for_save(s, store.keychain).proxy_pass.starts_with("sealed:"));
}

}  // namespace
