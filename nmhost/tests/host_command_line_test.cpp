// The host program's command line, run as a browser or a user would: the modes this system
// refuses with a clear line, a refused caller, and registration in a temporary home.
#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// HOME and XDG_CONFIG_HOME point into a fresh folder while the test runs.
class HostCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) saved_config_ = config;
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    if (saved_home_) ::setenv("HOME", saved_home_->c_str(), 1);
    else ::unsetenv("HOME");
    if (saved_config_) ::setenv("XDG_CONFIG_HOME", saved_config_->c_str(), 1);
    fs::remove_all(home_);
  }
  // The exit code and the output of one run.
  std::pair<int, std::string> run(std::vector<std::string> args) {
    args.insert(args.begin(), ZD_NMHOST_PATH);
    const fs::path output = home_ / "output.txt";
    const int code = fixture::run_child(std::move(args), output, "");
    return {code, fixture::read_text_file(output)};
  }

  fs::path home_ = fixture::make_temp_folder("zd-nmhost-home");
  std::optional<std::string> saved_home_, saved_config_;
};

struct RunCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string output;
};

TEST_F(HostCommandLine, RefusedModesAndCallers) {
  const RunCase cases[] = {
      {"safari", {"--safari"}, 1,
       "zarodownload-nmhost: --safari: Safari runs only on macOS; on Linux use --register for Chrome, Chromium, "
       "Edge, Brave and Firefox\n"},
      {"package manifests", {"--package-manifests"}, 1,
       "zarodownload-nmhost: --package-manifests: the .deb and .rpm are Linux's\n"},
      {"all users first is a caller", {"--all-users", "--register"}, 1,
       "zarodownload-nmhost: refusing caller [\"--all-users\", \"--register\"]: not the Zaro Download extension\n"},
      {"a profile folder for all users", {"--register", "/tmp/profile", "--all-users"}, 1,
       "zarodownload-nmhost: --register /tmp/profile: a profile folder is one user's; --all-users takes none\n"},
      {"two profile folders", {"--register", "/tmp/a", "/tmp/b"}, 1,
       "zarodownload-nmhost: --register: one profile folder at a time\n"},
      {"an unknown option", {"--unregister", "--profile"}, 1,
       "zarodownload-nmhost: --unregister: unknown option \"--profile\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [code, output] = run(c.args);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(output, c.output);
  }
  EXPECT_FALSE(fs::exists(home_ / ".config")) << "a refused run writes nothing";
}

// `--register` writes the manifests under HOME and `--unregister` takes them away again.
// `--register --all-users` writes into the system folders, which a test must not touch.
TEST_F(HostCommandLine, RegisterAndUnregisterInTheHome) {
  const fs::path chrome = home_ / ".config/google-chrome/NativeMessagingHosts/com.zarodownload.host.json";
  const fs::path firefox = home_ / ".mozilla/native-messaging-hosts/com.zarodownload.host.json";
  const auto [registered, said] = run({"--register"});
  ASSERT_EQ(registered, 0) << said;
  EXPECT_TRUE(said.starts_with("registered com.zarodownload.host for ")) << said;
  EXPECT_NE(said.find(chrome.string()), std::string::npos) << said;
  EXPECT_NE(said.find(firefox.string()), std::string::npos) << said;
  EXPECT_NE(fixture::read_text_file(chrome).find("\"path\": \"" + fs::canonical(ZD_NMHOST_PATH).string() + "\""),
            std::string::npos);

  const auto [unregistered, unsaid] = run({"--unregister"});
  EXPECT_EQ(unregistered, 0);
  EXPECT_EQ(unsaid, "unregistered com.zarodownload.host\n");
  EXPECT_FALSE(fs::exists(chrome));
  EXPECT_FALSE(fs::exists(firefox));
}

// A Chromium browser started with its own `--user-data-dir` reads the host's manifest only from
// that folder: `--register <folder>` writes it there (a relative folder from the working folder),
// and nothing under HOME; `--unregister <folder>` takes it away again. The help says so.
TEST_F(HostCommandLine, RegisterInAProfileFolder) {
  const fs::path profile = home_ / "browser profile";
  fs::create_directories(profile / "Default");
  const fs::path manifest = profile / "NativeMessagingHosts" / "com.zarodownload.host.json";
  const auto [registered, said] = run({"--register", profile.string()});
  ASSERT_EQ(registered, 0) << said;
  EXPECT_EQ(said, "registered com.zarodownload.host for Chrome, Edge, Brave, Helium and the other Chromium browsers (" +
                      manifest.string() + ")\n");
  const std::string text = fixture::read_text_file(manifest);
  EXPECT_NE(text.find("\"path\": \"" + fs::canonical(ZD_NMHOST_PATH).string() + "\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"allowed_origins\""), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(home_ / ".config")) << "nothing is written for the browsers' own profiles";

  const auto [unregistered, unsaid] = run({"--unregister", profile.string()});
  EXPECT_EQ(unregistered, 0) << unsaid;
  EXPECT_FALSE(fs::exists(manifest));
  EXPECT_TRUE(fs::exists(profile / "Default")) << "the profile itself stays";

  // A relative folder is the working folder's.
  const fs::path output = home_ / "relative.txt";
  const int code = fixture::run_child(
      {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" --register 'browser profile'", home_.string(), ZD_NMHOST_PATH}, output,
      "");
  EXPECT_EQ(code, 0) << fixture::read_text_file(output);
  EXPECT_TRUE(fs::exists(manifest));

  const auto [helped, help] = run({"--help"});
  EXPECT_EQ(helped, 0);
  EXPECT_NE(help.find("--register [<profile folder>]"), std::string::npos) << help;
  EXPECT_NE(help.find("--user-data-dir=<folder>"), std::string::npos) << help;
}

}  // namespace
