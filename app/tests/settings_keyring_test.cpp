// Secrets against a real Secret Service: gnome-keyring on the private session bus of this test
// process (see settings_test_main.cpp).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <algorithm>
#include <fstream>

#include "settings/forget_sign_ins.h"
#include "settings/internal/keyring_backend.h"
#include "settings/keychain.h"
#include "settings/secrets.h"
#include "settings/settings_json.h"
#include "app/tests/fake_keyring.h"
#include "app/tests/test_env.h"

namespace {

using settings::Settings;

// The guard is a local object, so it lives until write_object has returned and the text is built
// under it. Called as a temporary, it would end before the write began.
std::string written_text(const Settings& sealed) {
  secrets::KeepStoredForm keep;
  return settings::write_object(sealed);
}

// A keychain of the test's own on the session keyring, set up as the program sets up its shared one.
std::shared_ptr<secrets::Keychain> session_keychain() {
  // The scope tag is derived from the path of the data folder, so two keychains made here share
  // one set of entries. The locked-keyring test builds its tag from the same path expression;
  // change both together.
  return std::make_shared<secrets::Keychain>(
      secrets::make_secret_service_backend(),
      secrets::KeychainConfig{.service = secrets::keychain_service_name(),
                              .tag = secrets::keychain_scope_tag((zdtest::root() / "zd-data").string())});
}

TEST(Keyring, SecretsMoveIntoTheSessionKeyringAndReadBack) {
  // GTEST_SKIP returns from the test body, so a machine without the daemon reports a skip and runs
  // none of the steps below.
  if (!zdtest::start_session_keyring()) GTEST_SKIP() << "no private session bus or gnome-keyring-daemon";
  const auto keychain = session_keychain();
  EXPECT_EQ(keychain->config().service, "Zaro-test-");

  Settings s = settings::default_settings();
  s.proxy_pass = "hunter2";
  s.debrid_accounts = {settings::DebridAccount{.id = 4, .user = "bob", .secret = R"({"kind":"token","token":"t"})"}};
  s.site_logins = {{"example.org", "alice", "pa55"}};

  // The first save cannot hand out a reference yet, so the secret stays in the settings in sealed
  // form. Once wait_idle returns, the status is kept, and sealing the same settings again gives
  // references.
  const Settings first = settings::seal_secrets_for_save(s, keychain);
  EXPECT_TRUE(first.proxy_pass.starts_with("sealed:"));
  keychain->wait_idle();
  EXPECT_EQ(keychain->status(), secrets::StorageStatus::kept);

  const Settings second = settings::seal_secrets_for_save(s, keychain);
  // A reference is "keychain:", the service, a slash and the entry's target. The account with id 4
  // thus becomes "keychain:Zaro-test-/<tag>/debrid/4", so its id must stay stable between saves
  // for the entry to be found again.
  const std::string prefix = "keychain:Zaro-test-/" + keychain->config().tag + "/";
  EXPECT_EQ(second.proxy_pass, prefix + "proxy");
  EXPECT_EQ(second.debrid_accounts[0].secret, prefix + "debrid/4");
  EXPECT_EQ(second.site_logins[0].password, prefix + secrets::login_key("example.org", "alice"));

  // Written without a secret, and read back whole by a fresh process of the program's kind.
  const std::string text = written_text(second);
  // "token" occurs in the account's JSON both as a key and as a value. The search covers the whole
  // text, so a setting whose own name contains one of these words would fail here too.
  for (const char* secret : {"hunter2", "pa55", "token"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  const auto file = zdtest::root() / "keyring-settings.json";
  std::ofstream(file) << text;
  // The child process starts with only the file and the keyring, so nothing remembered in this
  // process can supply the answers. It prints the proxy password, the account secret and the login
  // password, one per line.
  EXPECT_EQ(zdtest::run_self({"--zd-read-settings", file.string()}, {}),
            "hunter2\n" + s.debrid_accounts[0].secret + "\npa55\n");

  // The entries are in the keyring itself, seen through a connection of our own.
  auto backend = secrets::make_secret_service_backend();
  // The entry is the reference taken apart: the service stands alone, and the target is the rest
  // after the slash, tag included.
  const secrets::Entry account{"Zaro-test-", keychain->config().tag + "/debrid/4"};
  auto found = backend->lookup(account);
  // A lookup answers in two layers: the outer one carries an error, the inner one tells a missing
  // entry from a present one. The outer layer has to be checked first, or a failed lookup could
  // not be told from a removed entry.
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(*found, s.debrid_accounts[0].secret);

  // A save without the account lets the prune remove its entry.
  s.debrid_accounts.clear();
  (void)settings::seal_secrets_for_save(s, keychain);
  // The order matters: the save above names the secrets still in use, and the prune goes by that.
  // The lookup then goes through a different connection, so it must wait until the keychain has
  // finished its work.
  keychain->prune_after_save();
  keychain->wait_idle();
  found = backend->lookup(account);
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(*found, std::nullopt);
  // The proxy password was still set in the last save, so its entry must outlive the prune.
  found = backend->lookup({"Zaro-test-", keychain->config().tag + "/proxy"});
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(*found, "hunter2");
}

// What forget_sign_ins printed on its two streams, and its exit code.
struct Forgotten {
  // Starts at a code that no test expects, so a result that was never filled in cannot pass.
  int code = -1;
  std::string out, err;
};

// Takes over the stream and closes it, so the caller must not use it afterwards. The rewind is
// also what allows reading after writing on the same stream. Lines longer than 255 characters
// arrive in pieces and are joined again by the append.
std::string file_text(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) text += buffer;
  std::fclose(file);
  return text;
}

// Gives each stream a temporary file of its own, so a message on the wrong stream shows up in the
// checks. Both files vanish when file_text closes them.
Forgotten forget(secrets::KeyringBackend& backend, const std::string& service) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Forgotten result;
  result.code = secrets::forget_sign_ins(backend, service, out, err);
  result.out = file_text(out);
  result.err = file_text(err);
  return result;
}

TEST(Keyring, ForgettingSignInsEmptiesTheServiceOfEveryDataFolder) {
  if (!zdtest::start_session_keyring()) GTEST_SKIP() << "no private session bus or gnome-keyring-daemon";
  auto backend = secrets::make_secret_service_backend();
  const std::string service = "Zaro-test-forget";
  // Differs in its service, which is what must protect it. The two entries to be removed differ in
  // the first part of their target, where the tag of a data folder stands, so removal has to go by
  // service alone.
  const secrets::Entry other{"Zaro-test-kept", "cccccccc/proxy"};
  for (const auto& entry : {secrets::Entry{service, "aaaaaaaa/proxy"}, secrets::Entry{service, "bbbbbbbb/debrid/1"}, other})
    ASSERT_TRUE(backend->store(entry, "label", "secret").has_value());

  auto first = forget(*backend, service);
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.out, "2 sign-in(s) removed from the keychain\n");
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(backend->list(service).value(), std::vector<std::string>{});
  EXPECT_EQ(backend->lookup(other).value(), "secret");

  // A service that is already empty counts as success, with a count of zero and exit code 0.
  auto again = forget(*backend, service);
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.out, "0 sign-in(s) removed from the keychain\n");
  // Leaves nothing behind in the keyring, which outlasts this test.
  ASSERT_TRUE(backend->remove(other).has_value());
}

// A store whose removals fail from the second one on.
class RefusingKeyring final : public secrets::KeyringBackend {
 public:
  // The store is shared with the test, which can therefore count the entries left after a failure.
  explicit RefusingKeyring(std::shared_ptr<zdtest::FakeStore> store) : inner_(std::move(store)) {}
  Probe probe() override { return inner_.probe(); }
  std::expected<void, std::string> store(const secrets::Entry& e, const std::string& label,
                                         const std::string& secret) override {
    return inner_.store(e, label, secret);
  }
  std::expected<std::optional<std::string>, std::string> lookup(const secrets::Entry& e) override {
    return inner_.lookup(e);
  }
  std::expected<std::vector<std::string>, std::string> list(const std::string& service) override {
    return inner_.list(service);
  }
  std::expected<void, std::string> remove(const secrets::Entry& e) override {
    // Refused calls are counted as well: the first call makes the counter 1 and goes through, the
    // second makes it 2 and is refused, and so is each one after it. A refusal returns before the
    // inner keyring is asked, so the entry stays.
    if (++removals_ > 1) return std::unexpected("the item is locked");
    return inner_.remove(e);
  }

 private:
  zdtest::FakeKeyring inner_;
  int removals_ = 0;
};

TEST(Keyring, ForgettingSignInsWithoutAStoreOrWithAFailure) {
  auto store = std::make_shared<zdtest::FakeStore>();
  // Three entries give one removal that works, one that fails and one that is never carried out,
  // which leaves two.
  for (const char* target : {"aaaaaaaa/proxy", "aaaaaaaa/debrid/1", "bbbbbbbb/proxy"})
    store->entries[{"Zaro-test-", target}] = {"label", "secret"};

  // With no keyring to ask, there is nothing to forget: the exit code is 0 and not even the count
  // line is printed. The stored entries must stay untouched.
  store->probe = secrets::KeyringBackend::Probe::unavailable;
  zdtest::FakeKeyring absent(store);
  const auto quiet = forget(absent, "Zaro-test-");
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.out + quiet.err, "");
  EXPECT_EQ(store->entries.size(), 3u);

  store->probe = secrets::KeyringBackend::Probe::ready;
  RefusingKeyring refusing(store);
  const auto failed = forget(refusing, "Zaro-test-");
  EXPECT_EQ(failed.code, 1);
  // The count line is left out on failure, although one entry has already gone.
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "Error: the item is locked\n");
  EXPECT_EQ(store->entries.size(), 2u);  // the first removal stays done
}

// The item kept for an entry, searched with a connection of the test's own.
struct KeptItem {
  std::string label;
  std::string secret;
};

// Returns a value only if exactly one item matches. No connection, no match and several matches
// all give nullopt, so a test that gets a value has also shown that there is no duplicate.
std::optional<KeptItem> kept_item(const secrets::Entry& entry) {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service == nullptr) return std::nullopt;
  // The table is made without free functions and only borrows its strings, so the entry must
  // outlive it. Dropping the table later frees none of them.
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(entry.service.c_str()));
  g_hash_table_insert(attributes, const_cast<char*>("key"), const_cast<char*>(entry.target.c_str()));
  // SECRET_SEARCH_ALL is needed to see duplicates, since a search without it returns at most one
  // item. SECRET_SEARCH_LOAD_SECRETS brings the values along; without it the items would come back
  // with no secret to read.
  GList* found = secret_service_search_sync(
      service, nullptr, attributes, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
      nullptr, &error);
  g_hash_table_unref(attributes);
  std::optional<KeptItem> out;
  if (found != nullptr && g_list_length(found) == 1) {
    auto* item = static_cast<SecretItem*>(found->data);
    gchar* label = secret_item_get_label(item);
    SecretValue* value = secret_item_get_secret(item);
    gsize size = 0;
    // The bytes belong to the value, so they are copied into the result before the value is
    // released. A missing value gives an empty string, because size is still 0.
    const gchar* bytes = value != nullptr ? secret_value_get(value, &size) : "";
    out = KeptItem{label, std::string(bytes, size)};
    g_free(label);
    if (value != nullptr) secret_value_unref(value);
  }
  // Frees the list and drops the reference held on each item. An empty result is a null list,
  // which this call accepts.
  g_list_free_full(found, g_object_unref);
  g_object_unref(service);
  return out;
}

TEST(Keyring, EntriesAreReplacedRemovedAndCheckedAsText) {
  if (!zdtest::start_session_keyring()) GTEST_SKIP() << "no private session bus or gnome-keyring-daemon";
  auto backend = secrets::make_secret_service_backend();
  const std::string service = "Zaro-test-entries";
  const secrets::Entry nested{service, "abcdef01/login/debrid/7"};

  // A key with slashes survives write, list and read; writing again replaces secret and label.
  ASSERT_TRUE(backend->store(nested, "first label", "first").has_value());
  ASSERT_TRUE(backend->store(nested, "second label", "second").has_value());
  // The backend interface has no way to read a label, so the item is fetched directly through
  // libsecret.
  const auto item = kept_item(nested);
  ASSERT_TRUE(item.has_value()) << "one item per entry";
  EXPECT_EQ(item->label, "second label");
  EXPECT_EQ(item->secret, "second");
  EXPECT_EQ(backend->list(service).value(), std::vector<std::string>{nested.target});
  EXPECT_EQ(backend->lookup(nested).value(), "second");

  // An empty secret reads back empty; bytes that are not UTF-8 read as an error, never as text.
  const secrets::Entry empty{service, "abcdef01/proxy"};
  ASSERT_TRUE(backend->store(empty, "label", "").has_value());
  // An empty secret must come back as a present, empty string and not as nullopt, which would mean
  // that the entry is missing.
  EXPECT_EQ(backend->lookup(empty).value(), "");
  const secrets::Entry binary{service, "abcdef01/debrid/8"};
  GError* error = nullptr;
  // The bytes 0xff and 0xfe never occur in UTF-8. The length of 5 counts those two, the space and
  // "ok".
  SecretValue* bytes = secret_value_new("\xff\xfe ok", 5, "application/octet-stream");
  // The attribute names must be the ones the backend searches by; otherwise the lookup below would
  // find nothing instead of reporting bad text. The row with a null name ends the attribute list.
  const SecretSchema schema = {"org.zarodownload.SignIn", SECRET_SCHEMA_DONT_MATCH_NAME,
                               {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                               0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // The attributes follow as name and value pairs, and the final nullptr ends them. Without it the
  // call would read past its arguments.
  ASSERT_TRUE(secret_password_store_binary_sync(&schema, SECRET_COLLECTION_DEFAULT, "binary", bytes, nullptr, &error,
                                                "service", service.c_str(), "key", binary.target.c_str(), nullptr))
      << (error != nullptr ? error->message : "");
  secret_value_unref(bytes);
  const auto garbled = backend->lookup(binary);
  ASSERT_FALSE(garbled.has_value());
  EXPECT_EQ(garbled.error(), "not UTF-8");

  // Removing twice succeeds both times; a missing entry reads as none.
  for (const auto& entry : {nested, empty, binary}) {
    EXPECT_TRUE(backend->remove(entry).has_value());
    EXPECT_TRUE(backend->remove(entry).has_value());
  }
  EXPECT_EQ(backend->lookup(nested).value(), std::nullopt);
  EXPECT_EQ(backend->list(service).value(), std::vector<std::string>{});
}

TEST(Keyring, ALockedKeyringGetsNoWritesAndNoPrune) {
  if (!zdtest::start_session_keyring()) GTEST_SKIP() << "no private session bus or gnome-keyring-daemon";
  // An entry of this data folder that no setting refers to: a prune would remove it.
  auto own = secrets::make_secret_service_backend();
  const secrets::Entry stale{secrets::keychain_service_name(),
                             secrets::keychain_scope_tag((zdtest::root() / "zd-data").string()) + "/debrid/99"};
  // Must be stored before the lock below, as a locked collection takes no new items.
  ASSERT_TRUE(own->store(stale, "stale", "old").has_value());
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr);
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr);
  // The list only borrows the collection. g_list_free releases the nodes alone, and the collection
  // is dropped once, separately.
  GList* objects = g_list_append(nullptr, collection);
  secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
  ASSERT_EQ(error, nullptr);

  EXPECT_EQ(secrets::make_secret_service_backend()->probe(), secrets::KeyringBackend::Probe::locked);
  const auto keychain = session_keychain();
  Settings s = settings::default_settings();
  s.proxy_pass = "kept while locked";
  EXPECT_TRUE(settings::seal_secrets_for_save(s, keychain).proxy_pass.starts_with("sealed:"));
  keychain->wait_idle();
  EXPECT_EQ(keychain->status(), secrets::StorageStatus::locked);
  // In the first test the second save gave a reference. Here the status is locked, so the secret
  // must stay sealed in the settings, or it would be lost.
  EXPECT_TRUE(settings::seal_secrets_for_save(s, keychain).proxy_pass.starts_with("sealed:"));

  keychain->prune_after_save();
  keychain->wait_idle();
  // Listing needs only the attributes of the items, which can be read while their secrets are
  // locked.
  const auto listed = secrets::make_secret_service_backend()->list(stale.service);
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_NE(std::ranges::find(*listed, stale.target), listed->end()) << "no prune while the keychain is locked";
}

TEST(Keyring, WithoutASessionBusNoKeychainAnswers) {
  // Runs in a child process because the bus address comes from the environment and GLib shares one
  // session bus connection within a process. The child prints the probe result as a number and a
  // newline.
  auto out = zdtest::run_self({"--zd-probe-keyring"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, std::to_string(static_cast<int>(secrets::KeyringBackend::Probe::unavailable)) + "\n");
}

}  // namespace
