/*
 * Checks the settings record's JSON text against exact bytes, and the merge that brings a dialog's
 * edits into a record that changed meanwhile. The first test writes a full sample record, reads it
 * back as an object and as a bare array, and compares the results with the original. The layout
 * and value tests start from the default record and look for literal fragments, so a change in key
 * spelling, indentation or escaping fails here. The merge test builds three records from one base
 * and inspects which side wins for each key.
 */
#include <gtest/gtest.h>

#include "settings/secrets.h"
#include "settings/settings_json.h"
#include "app/tests/settings_samples.h"

namespace {

using settings::Settings;

// Every one of the 118 keys differs from its default, so a key lost, mixed up or misread shows.
TEST(SettingsWrite, EveryKeyRoundTripsByteExactly) {
  const Settings full = zdtest::full_record();
  const Settings defaults = settings::default_settings();
  {
    // Each member of the record compares unequal to the default: write both and compare per key.
    secrets::KeepStoredForm keep;
    const json::Value a = settings::write_value_object(full);
    const json::Value b = settings::write_value_object(defaults);
    // A fatal check, because the loop below indexes the members up to kKeyCount.
    ASSERT_EQ(a.members().size(), settings::kKeyCount);
    for (std::size_t i = 0; i < settings::kKeyCount; ++i) {
      // Members are counted from 0 but key_name from 1, so member 0 must carry key_name(1). This
      // pins the order as well as the names.
      EXPECT_EQ(a.members()[i].key, settings::key_name(i + 1));
      // Guards the sample itself: a key left at its default would still compare equal after a read
      // that dropped it.
      EXPECT_FALSE(settings::same_value(a.members()[i].value, b.members()[i].value)) << a.members()[i].key;
    }
  }
  secrets::KeepStoredForm keep;  // secrets are written and read as held
  const std::string text = settings::write_object(full);
  auto back = settings::read_from_text(text);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, full);
  // Equal records could still be written differently, so the second text is compared byte for byte
  // with the first.
  EXPECT_EQ(settings::write_object(*back), text);
  // The array form carries the same record.
  const json::Value tree = settings::write_value_object(full);
  std::vector<json::Value> items;
  // Dropping the keys leaves position as the only link between a value and its field.
  for (const auto& m : tree.members()) items.push_back(m.value);
  auto from_array = settings::read_from_value(json::Value::array(std::move(items), {}));
  ASSERT_TRUE(from_array.has_value()) << from_array.error().text();
  EXPECT_EQ(*from_array, full);
}

TEST(SettingsWrite, DefaultRecordLayout) {
  const std::string text = settings::write_object(settings::default_settings());
  EXPECT_TRUE(text.starts_with("{\n    \"speed_limit_on\": false,\n    \"speed_limit_kb\": 10,\n")) << text.substr(0, 80);
  EXPECT_TRUE(text.ends_with("\n    \"grabber_hide_pages\": true\n  }"));
  for (const char* line : {"\n    \"branches\": [\n      true,\n      false,\n      false,\n      false\n    ],\n",
                           "\n    \"window\": null,\n", "\n    \"view\": null,\n", "\n    \"renderer\": null,\n",
                           "\n    \"language\": null,\n", "\n    \"drop_target_pos\": null,\n",
                           "\n    \"excluded_addresses\": [],\n", "\n    \"site_logins\": [],\n",
                           "\n    \"browsers\": [\n      [\n        \"Apple Safari\",\n        true\n      ],\n",
                           "\n    \"video_subs\": {\n      \"langs\": [],\n      \"automatic\": false,\n"
                           "      \"embed\": false\n    },\n",
                           "\n    \"sounds\": [\n      [\n        false,\n        \"\"\n      ],\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Line ends are a bare \n and indentation is spaces only.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find('\t'), std::string::npos);
}

TEST(SettingsWrite, ValuesInTheirForms) {
  Settings s = settings::default_settings();
  // Mixes characters that need an escape with two that must stay as they are: the slash and the
  // non-ASCII letter.
  s.theme = "a\"b\\c\nd\x01\x1f\u00e4/\t\b\f\r";
  s.update_checked = -5;
  // The largest 32-bit unsigned value; passing through a signed 32-bit type would turn it into -1.
  s.max_connections = 4294967295u;
  s.duplicate_action = 3;
  s.renderer = settings::Api::direct3d;
  s.view = settings::View{.kind = settings::View::Kind::cat, .category = settings::Category{settings::BuiltinCategory::music}};
  s.custom_categories = {{.id = 4, .name = "n", .types = "", .folder = std::nullopt}};
  // Level 0 puts the record's members at two spaces, where the default call above gives four.
  const std::string text = settings::write_object(s, 0);
  for (const char* part : {R"("theme": "a\"b\\c\nd\u0001\u001f)"
                           "\u00e4"
                           R"(/\t\b\f\r",)",
                           "\"update_checked\": -5,", "\"max_connections\": 4294967295,", "\"duplicate_action\": 3,",
                           "\"renderer\": \"direct3d\",", "\"view\": {\n    \"Cat\": \"Music\"\n  },",
                           "\"custom_categories\": [\n    {\n      \"id\": 4,\n      \"name\": \"n\",\n      \"types\": \"\",\n"
                           "      \"folder\": null\n    }\n  ],"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
}

TEST(SettingsWrite, PrettyTextNestsByLevel) {
  auto v = json::parse(R"({"a": [1, {"b": []}], "c": {}})");
  ASSERT_TRUE(v.has_value());
  // Each level adds two spaces: at level 1 the members sit at four and the closing brace at two.
  // Empty arrays and objects stay on one line.
  EXPECT_EQ(settings::pretty_text(*v, 1),
            "{\n    \"a\": [\n      1,\n      {\n        \"b\": []\n      }\n    ],\n    \"c\": {}\n  }");
}

TEST(SettingsMerge, OnlyKeysChangedInTheDialogAreTaken) {
  Settings opened = settings::default_settings();
  opened.proxy_pass = "old";
  opened.debrid_accounts = {settings::DebridAccount{.id = 1, .secret = "token-a"}};
  Settings edited = opened;
  edited.theme = "metro";            // changed in the dialog
  edited.max_connections = 16;       // changed in the dialog
  // Copied from the opened record, not the edited one, so the two sides differ from their base in
  // separate keys.
  Settings current = opened;
  current.url_history = {"https://x.example"};                          // changed meanwhile elsewhere
  current.debrid_accounts[0].secret = "token-b";                         // a background sign-in
  current.proxy_pass = "newer";
  const Settings merged = settings::round_trip(current, opened, edited);
  EXPECT_EQ(merged.theme, "metro");
  EXPECT_EQ(merged.max_connections, 16u);
  EXPECT_EQ(merged.url_history, current.url_history);
  EXPECT_EQ(merged.debrid_accounts[0].secret, "token-b") << "secrets compare by their opened values";
  EXPECT_EQ(merged.proxy_pass, "newer");

  // Now both sides changed the same key: the base holds "old", the current record "newer", and the
  // dialog's value wins.
  edited.proxy_pass = "typed in the dialog";
  EXPECT_EQ(settings::round_trip(current, opened, edited).proxy_pass, "typed in the dialog");
}

}  // namespace
