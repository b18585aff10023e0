/*
 * Checks how stored settings text becomes a Settings record: the key table, the defaults, the
 * accepted spellings and the exact errors. Apart from the key table, the tests hand a JSON text to
 * read_from_text, or a ready json::Value to read_from_value, and get back either a whole record or
 * an error. The long tables run row by row under SCOPED_TRACE, so a failure names its row. Outside
 * a KeepStoredForm scope, reading also opens the secrets, so the password rows expect the opened
 * text and not the stored one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "settings/secrets.h"
#include "settings/settings_json.h"
#include "testing/text_case.h"

namespace {

using settings::Settings;

// Positions count from 1. A record stored as a plain array is read by position, so moving a key
// within the table would change what such an array means. The spot checks pin places from the
// first key to the last, and the loop then covers the whole range.
TEST(SettingsKeys, OneTableOf118KeysInDeclarationOrder) {
  const std::pair<std::size_t, const char*> cases[] = {{1, "speed_limit_on"},  {17, "branches"},        {46, "regional"},
                        {67, "proxy_pass"},     {80, "site_logins"},     {81, "debrid_accounts"},
                        {106, "update_checked"}, {118, "grabber_hide_pages"}};
  for (const auto& [position, key] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(settings::field_for_key(key), position);
    EXPECT_EQ(settings::key_name(position), key);
  }
  // The bound is inclusive because positions start at 1. Going from position to name and back also
  // proves the names distinct: if two positions shared a name, the lookup could return just one of
  // them and the other would fail here.
  for (std::size_t i = 1; i <= settings::kKeyCount; ++i) {
    const std::string_view key = settings::key_name(i);
    EXPECT_EQ(settings::field_for_key(key), i) << key;
    // The shortest and longest names set these bounds: "view" has 4 characters and
    // "torrent_stop_minutes_on" has 23. A new key outside them fails here until the numbers are
    // changed on purpose.
    EXPECT_GE(key.size(), 4u);
    EXPECT_LE(key.size(), 23u);
    EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string_view::npos);
  }
  // Near misses of "theme": another case, a trailing space, a prefix, a longer word, and the empty
  // text. The lookup must match the whole name exactly and answer with nullopt otherwise.
  for (const char* other : {"Theme", "theme ", "them", "themes", ""}) {
    EXPECT_EQ(settings::field_for_key(other), std::nullopt) << other;
  }
}

TEST(SettingsRead, EmptyObjectOrArrayGivesTheDefaultRecord) {
  const Settings want = settings::default_settings();
  // An empty array is the positional form with no elements, so each field keeps its default just
  // as with an empty object. The third text shows that white space around and inside the object is
  // skipped.
  for (const char* text : {"{}", "[]", " \n{ }\t"}) {
    SCOPED_TRACE(text);
    auto s = settings::read_from_text(text);
    // The streamed part of a gtest assertion is evaluated only when the assertion fails, so
    // error() is not asked of a result that holds a value.
    ASSERT_TRUE(s.has_value()) << s.error().text();
    EXPECT_EQ(*s, want);
  }
  EXPECT_EQ(want.browsers.size(), 12u);
  // The two long built-in texts are pinned by length alone. Any edit that adds or drops a
  // character has to update the number here too.
  EXPECT_EQ(std::string_view(settings::kBuiltinTypeList).size(), 1323u);
  EXPECT_EQ(std::string_view(settings::kBuiltinExcludedSites).size(), 131u);
  EXPECT_EQ(want.user_agent.size(), 61u);
  EXPECT_EQ(want.dns_provider, "cloudflare");
  EXPECT_EQ(want.theme, "classic");
}

// Every malformed input fails as a whole with one message and the place where reading stopped.
TEST(SettingsRead, MalformedInputFailsWithItsText) {
  // Columns count from 1 and name the last character read. In the "same key twice" row the second
  // key's closing quote is character 22, so a duplicate is reported before its value is read. A
  // short array is reported at its closing bracket, as with column 24 for the window of three. An
  // integer that is too large or negative is an "invalid value", while a fraction or exponent is
  // an "invalid type", even 8e3, which is a whole number. The value of an unknown key must still
  // be valid JSON, although nothing keeps it.
  const fixture::TextCase<> cases[] = {
      {"settings is a string", R"("x")", "invalid type: string \"x\", expected struct Settings at line 1 column 3"},
      {"settings is a number", "7", "invalid type: integer `7`, expected struct Settings at line 1 column 1"},
      {"settings is true", "true", "invalid type: boolean `true`, expected struct Settings at line 1 column 4"},
      {"settings is null", "null", "invalid type: null, expected struct Settings at line 1 column 4"},
      {"same key twice", R"({"theme": "a", "theme": "a"})", "duplicate field `theme` at line 1 column 22"},
      {"optional key twice", R"({"language": null, "language": "de"})", "duplicate field `language` at line 1 column 29"},
      {"bool as number", R"({"speed_limit_on": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 20"},
      {"u8 too large", R"({"proxy_mode": 256})", "invalid value: integer `256`, expected u8 at line 1 column 18"},
      {"u32 negative", R"({"max_connections": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 22"},
      {"u32 fraction", R"({"max_connections": 1.5})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 23"},
      {"u16 exponent", R"({"remote_port": 8e3})", "invalid type: floating point `8000`, expected u16 at line 1 column 19"},
      {"u64 beyond range", R"({"speed_limit_kb": 18446744073709551616})",
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 39"},
      {"number as string", R"({"remote_port": "80"})", "invalid type: string \"80\", expected u16 at line 1 column 20"},
      {"null for a text", R"({"theme": null})", "invalid type: null, expected a string at line 1 column 14"},
      {"null for proxy_pass", R"({"proxy_pass": null})", "invalid type: null, expected a string at line 1 column 19"},
      {"view as plain Unfinished", R"({"view": "Unfinished"})",
       "invalid type: unit variant, expected newtype variant at line 1 column 21"},
      {"view of unknown name", R"({"view": {"Done": null}})",
       "unknown variant `Done`, expected one of `All`, `Cat`, `Unfinished`, `Finished`, `Queue` at line 1 column 23"},
      {"branches of three", R"({"branches": [true, false, false]})",
       "invalid length 3, expected an array of length 4 at line 1 column 33"},
      {"renderer with a capital", R"({"renderer": "Vulkan"})",
       "unknown variant `Vulkan`, expected one of `opengl`, `direct3d`, `vulkan`, `metal` at line 1 column 21"},
      {"window of three", R"({"window": [10, 20, 800]})",
       "invalid length 3, expected an array of length 4 at line 1 column 24"},
      {"window beyond i32", R"({"window": [0, 0, 2147483648, 1]})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 28"},
      {"drop target of three", R"({"drop_target_pos": [1, 2, 3]})",
       "invalid length 3, expected an array of length 2 at line 1 column 29"},
      {"drop target fraction", R"({"drop_target_pos": [1.5, 2]})",
       "invalid type: floating point `1.5`, expected i32 at line 1 column 24"},
      {"three sound slots", R"({"sounds": [[false, ""], [false, ""], [false, ""]]})",
       "invalid length 3, expected an array of length 4 at line 1 column 50"},
      {"regional array starts with a bool", R"({"regional": ["ymd"]})",
       "invalid type: string \"ymd\", expected a boolean at line 1 column 19"},
      {"week start beyond u8", R"({"regional": {"week_start": 256}})",
       "invalid value: integer `256`, expected u8 at line 1 column 31"},
      {"unknown date order", R"({"regional": {"order": "DMY"}})",
       "unknown variant `DMY`, expected one of `dmy`, `mdy`, `ymd` at line 1 column 28"},
      {"account as a string", R"({"debrid_accounts": ["x"]})",
       "invalid type: string \"x\", expected struct DebridAccount at line 1 column 24"},
      {"account with seven members", R"({"debrid_accounts": [[1, "AllDebrid", true, "", "", "", 7]]})",
       "invalid length 7, expected fewer elements in array at line 1 column 58"},
      {"site login of two", R"({"site_logins": [["a", "b"]]})",
       "invalid length 2, expected a tuple of size 3 at line 1 column 27"},
      {"exception count negative", R"({"conn_exceptions": [["a", -2]]})",
       "invalid value: integer `-2`, expected u32 at line 1 column 29"},
      {"custom category without id", R"({"custom_categories": [{"name": "x", "types": ""}]})",
       "missing field `id` at line 1 column 49"},
      {"list as an object", R"({"url_history": {}})", "invalid type: map, expected a sequence at line 1 column 18"},
      {"unknown key with bad JSON", R"({"future": [1, }, "theme": "x"})", "expected value at line 1 column 16"},
      {"trailing comma", R"({"theme": "x",})", "trailing comma at line 1 column 15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = settings::read_from_text(c.text);
    // This has to stop the test on failure, since the next line asks for an error that a
    // successful read does not have.
    ASSERT_FALSE(s.has_value());
    // The whole text is compared, position included, so a change to the wording or to the point
    // where reading stops shows up here.
    EXPECT_EQ(s.error().text(), c.want);
  }
  // Builds 119 elements, one more than there are keys. Element 2 belongs to speed_limit_kb, a
  // number, and false would be a wrong type there. The expected message speaks of the length, so
  // the count must be judged before the elements are.
  std::string long_array = "[";
  for (int i = 0; i < 119; ++i) long_array += i ? ", false" : "false";
  long_array += "]";
  auto s = settings::read_from_text(long_array);
  ASSERT_FALSE(s.has_value());
  // Compares the message without its position, unlike the table above, which checks text().
  EXPECT_EQ(s.error().message, "invalid length 119, expected fewer elements in array");
}

// The counterpart of the malformed table: forms that must load, with a check on the fields each
// row is about.
TEST(SettingsRead, AcceptedFormsTakeTheirValues) {
  struct Case {
    const char* name;
    const char* text;
    // std::function gives the lambdas one common type, so they can sit in the same array.
    std::function<bool(const Settings&)> check;
  };
  using K = settings::View::Kind;
  // Enum values may be a plain string or an object with one key, so "vulkan" and {"opengl": null}
  // both work. Missing members keep their defaults and unknown keys are skipped at any depth.
  // Numbers that fit the field's type are kept even where they name no valid choice, as with
  // extract_subfolder 7: reading checks types, not meaning. The view queue takes the full unsigned
  // 64-bit range, and update_checked goes down to the lowest signed 64-bit value.
  const Case cases[] = {
      {"view All", R"({"view": "All"})", [](const Settings& s) { return s.view && s.view->kind == K::all; }},
      {"view null", R"({"view": null})", [](const Settings& s) { return !s.view; }},
      {"view unfinished of all", R"({"view": {"Unfinished": null}})",
       [](const Settings& s) { return s.view->kind == K::unfinished && !s.view->category; }},
      {"view custom category", R"({"view": {"Cat": {"Custom": 3}}})",
       [](const Settings& s) {
         // The category is compared as a CustomCategoryId, so a built-in category could not pass
         // for custom category 3.
         return s.view->kind == K::cat && s.view->category == settings::Category{settings::CustomCategoryId{3}};
       }},
      {"view queue", R"({"view": {"Queue": 18446744073709551615}})",
       [](const Settings& s) { return s.view->queue == UINT64_MAX; }},
      {"renderer vulkan", R"({"renderer": "vulkan"})", [](const Settings& s) { return s.renderer == settings::Api::vulkan; }},
      {"renderer as object", R"({"renderer": {"opengl": null}})",
       [](const Settings& s) { return s.renderer == settings::Api::opengl; }},
      {"window left of the screen", R"({"window": [-1200, 15, 800, 600]})",
       [](const Settings& s) { return s.window == settings::WindowPlacement{-1200, 15, 800, 600}; }},
      {"regional custom only", R"({"regional": {"custom": true}})",
       [](const Settings& s) {
         // Members left out of "regional" come from the system, not from fixed defaults. The
         // expected value starts from system_regional() too, which keeps the row independent of
         // the machine's locale.
         settings::Regional want = settings::system_regional();
         want.custom = true;
         return s.regional == want;
       }},
      {"empty account", R"({"debrid_accounts": [{}]})",
       [](const Settings& s) { return s.debrid_accounts == std::vector{settings::DebridAccount{}}; }},
      {"account as array", R"({"debrid_accounts": [[7, "Premiumize"]]})",
       [](const Settings& s) {
         // Two elements set id and service. The third member, enabled, is not given and must stay
         // at its default of true.
         return s.debrid_accounts[0].id == 7 && s.debrid_accounts[0].service == settings::ServiceKind::premiumize &&
                s.debrid_accounts[0].enabled;
       }},
      {"escaped key", R"({"th\u0065me": "x"})", [](const Settings& s) { return s.theme == "x"; }},
      {"upper-case key skipped", R"({"Theme": "x", "theme ": 5})", [](const Settings& s) { return s.theme == "classic"; }},
      {"deep unknown key skipped", R"({"later": {"a": [[[{"b": null}]]]}, "debrid_on": false})",
       [](const Settings& s) { return !s.debrid_on; }},
      {"negative update time", R"({"update_checked": -9223372036854775808})",
       [](const Settings& s) { return s.update_checked == INT64_MIN; }},
      {"stored values kept out of range", R"({"duplicate_action": 200, "remote_port": 80, "extract_subfolder": 7})",
       [](const Settings& s) { return s.duplicate_action == 200 && s.remote_port == 80 && s.extract_subfolder == 7; }},
      {"array of three", "[true, 99, true]",
       [](const Settings& s) {
         // The three elements fill the first three keys in table order. Comparing the whole record
         // also proves that no later field was touched.
         Settings want = settings::default_settings();
         want.speed_limit_on = true;
         want.speed_limit_kb = 99;
         want.limiter_on_startup = true;
         return s == want;
       }},
      {"empty proxy_pass", R"({"proxy_pass": ""})", [](const Settings& s) { return s.proxy_pass.empty(); }},
      {"unmarked proxy_pass", R"({"proxy_pass": "hunter2"})", [](const Settings& s) { return s.proxy_pass == "hunter2"; }},
      {"plain marker on ordinary text", R"({"proxy_pass": "plain:abc"})",
       [](const Settings& s) { return s.proxy_pass == "plain:abc"; }},
      {"plain marker on a reference", R"({"proxy_pass": "plain:keychain:a/b/c"})",
       [](const Settings& s) { return s.proxy_pass == "keychain:a/b/c"; }},
      {"plain marker on plain", R"({"site_logins": [["s", "u", "plain:plain:x"]]})",
       [](const Settings& s) { return s.site_logins[0].password == "plain:x"; }},
      {"Windows protected text", R"({"debrid_accounts": [{"secret": "dpapi:AAAA"}]})",
       [](const Settings& s) { return s.debrid_accounts[0].secret.empty(); }},
  };
  // The password rows at the end of the table pin the "plain:" marker. It is removed only where
  // the rest would itself look like a stored form: "plain:keychain:a/b/c" reads as
  // "keychain:a/b/c", while "plain:abc" stays whole, since it may be the password itself. A
  // "dpapi:" text can't be opened here and reads as empty, without failing the read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = settings::read_from_text(c.text);
    ASSERT_TRUE(s.has_value()) << s.error().text();
    EXPECT_TRUE(c.check(*s));
  }
}

// Object members are matched by name, unlike the positional array form, so any order must give the
// same record.
TEST(SettingsRead, KeyOrderDoesNotMatter) {
  auto forward = settings::read_from_text(R"({"theme": "a", "max_connections": 3, "view": "All"})");
  auto reverse = settings::read_from_text(R"({"view": "All", "max_connections": 3, "theme": "a"})");
  ASSERT_TRUE(forward && reverse);
  EXPECT_EQ(*forward, *reverse);
}

TEST(SettingsRead, KeepStoredFormLeavesSecretsAsStored) {
  const char* text = R"({"proxy_pass": "plain:keychain:x/y/z",
      "site_logins": [["s", "u", "dpapi:AAAA"]],
      "debrid_accounts": [{"id": 1, "secret": "sealed:AQID"}]})";
  // The guard works for as long as it is in scope, so it needs a name: an unnamed temporary would
  // be gone before the read. While it lives, markers, references and sealed texts are copied as
  // they stand, and nothing is opened or emptied.
  secrets::KeepStoredForm keep;
  auto s = settings::read_from_text(text);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->proxy_pass, "plain:keychain:x/y/z");
  EXPECT_EQ(s->site_logins[0].password, "dpapi:AAAA");
  EXPECT_EQ(s->debrid_accounts[0].secret, "sealed:AQID");
}

TEST(SettingsRead, ValueTreeArrayOfMoreThan118Fails) {
  // The same limit on a tree that was built in memory and not parsed. As with the text form, the
  // elements have the wrong type for some keys, and still the length is what gets reported.
  std::vector<json::Value> items(119, json::Value::boolean(false, {}));
  auto s = settings::read_from_value(json::Value::array(std::move(items), {}));
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message, "invalid length 119, expected fewer elements in array");
}

}  // namespace
