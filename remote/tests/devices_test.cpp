/*
 * Covers the device registry: cleaning of names, tokens, and the file devices.json behind it. The
 * tests change a registry in memory and then read the file back, since the two can differ:
 * add_device writes at once, whereas check_token writes only when the last save is long enough
 * ago. Each test that touches the file has its own temporary folder.
 */
#include "remote/devices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;

TEST(Devices, CleanName) {
  // The cut to 40 characters comes before the trimming: five spaces and 45 letters are cut to five
  // spaces and 35 letters, and the 35 remain. A name with nothing left becomes "?".
  struct Case {
    std::string in, want;
  } cases[] = {
      {std::string(50, 'x'), std::string(40, 'x')},
      {"     " + std::string(45, 'a'), std::string(35, 'a')},
      {"\x01\x02  \t", "?"},
      {"", "?"},
      {"Ph\x7F" "one\xC2\x85", "Phone"},
      {"  Pixel 8  ", "Pixel 8"},
      // U+202E, U+2067 and U+2069 would change the order in which the window shows the name.
      {"Ph\u202Eone \u2067evil\u2069", "Phone evil"},
      {"\u202D\u202A", "?"},
      // Marks that only set a direction stay, as do the letters of right-to-left languages.
      {"\u200F\u0647\u0627\u062A\u0641", "\u200F\u0647\u0627\u062A\u0641"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(remote::clean_name(c.in), c.want);
  }
}

TEST(Devices, PairCheckForgetAndFile) {
  const auto folder = fixture::make_temp_folder("remote-devices") / "remote";
  auto registry = remote::load_devices(folder / "devices.json");
  EXPECT_TRUE(registry.devices.empty());
  // Two devices may share a name; the id tells them apart.
  const auto first = remote::add_device(registry, "Phone");
  const auto second = remote::add_device(registry, "Phone");
  EXPECT_NE(first.device.id, second.device.id);
  EXPECT_EQ(first.token.size(), 64U);
  // The hash is taken over the token's text as the client sends it, not over bytes decoded from
  // it.
  EXPECT_EQ(first.device.hash, remote::sha256_hex(first.token));
  // As saved: a token check only marks the device seen in memory, and that may fall in the next second.
  const auto saved = registry.devices;
  struct stat st{};
  ASSERT_EQ(::stat((folder / "devices.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  // The test has not made this folder, so it comes from the registry's own saving, closed to other
  // users.
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700);
  const auto text = fixture::read_text_file(folder / "devices.json");
  EXPECT_EQ(text.find(first.token), std::string::npos);  // only the hash is stored
  // Fixes the layout of the file: two spaces of indent for each level, and no line break at the
  // end.
  EXPECT_TRUE(text.starts_with("[\n  {\n    \"id\": \""));
  EXPECT_FALSE(text.ends_with("\n"));

  EXPECT_EQ(remote::check_token(registry, first.token)->id, first.device.id);
  EXPECT_FALSE(remote::check_token(registry, "nope").has_value());
  // A token has to match as a whole; without its first character it is unknown.
  EXPECT_FALSE(remote::check_token(registry, first.token.substr(1)).has_value());

  auto reloaded = remote::load_devices(folder / "devices.json");
  EXPECT_EQ(reloaded.devices, saved);
  // Forgetting an unknown id reports false, which the route uses to skip the save.
  EXPECT_FALSE(remote::forget_device(registry, "00000000"));
  EXPECT_TRUE(remote::forget_device(registry, first.device.id));
  EXPECT_EQ(registry.devices.size(), 1U);
  registry.devices.clear();
  remote::save_devices(registry);
  EXPECT_EQ(fixture::read_text_file(folder / "devices.json"), "[]");
}

TEST(Devices, SeenReachesTheFileAtMostEvery600Seconds) {
  const auto folder = fixture::make_temp_folder("remote-seen");
  auto registry = remote::load_devices(folder / "devices.json");
  const auto made = remote::add_device(registry, "Phone");
  const auto saved = fixture::read_text_file(folder / "devices.json");
  registry.devices[0].name = "Renamed";  // shows in the file once it is written
  // Moving last_save back acts as time going by. After 300 seconds the check leaves the file
  // alone; the further 301 make 601, past the limit of 600, and the new name reaches the file.
  registry.last_save -= 300;
  ASSERT_TRUE(remote::check_token(registry, made.token));
  EXPECT_EQ(fixture::read_text_file(folder / "devices.json"), saved);
  registry.last_save -= 301;
  ASSERT_TRUE(remote::check_token(registry, made.token));
  EXPECT_NE(fixture::read_text_file(folder / "devices.json").find("Renamed"), std::string::npos);
}

TEST(Devices, UnreadableFileIsSetAsideNotLost) {
  // Other members and the array form are accepted. A missing or negative time makes the file
  // unreadable just as broken JSON does: the registry starts empty and the old text is kept under
  // another name.
  struct Case {
    const char* name;
    std::string text;
    std::size_t want;  // devices read
    bool set_aside;
  } cases[] = {
      {"empty list", "[]", 0, false},
      {"extra member", R"([{"id":"a","name":"n","added":1,"seen":2,"hash":"h","x":[1]}])", 1, false},
      {"array form", R"([["a","n",1,2,"h"]])", 1, false},
      {"missing seen", R"([{"id":"a","name":"n","added":1,"hash":"h"}])", 0, true},
      {"negative time", R"([{"id":"a","name":"n","added":-1,"seen":2,"hash":"h"}])", 0, true},
      {"not json", "{", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto folder = fixture::make_temp_folder("remote-corrupt");
    fixture::write_text_file(folder / "devices.json", c.text);
    const auto registry = remote::load_devices(folder / "devices.json");
    EXPECT_EQ(registry.devices.size(), c.want);
    bool aside = false;
    // The end of the new name is not fixed, so the folder is searched by prefix. The copy must
    // hold the old text unchanged.
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().starts_with("devices.json.corrupt-")) {
        aside = true;
        EXPECT_EQ(fixture::read_text_file(entry.path()), c.text);
      }
    EXPECT_EQ(aside, c.set_aside);
  }
}

}  // namespace
