// Test main of zd_store_tests: the process gets a private home, config and data folder, and a
// sign-in store that stays away from the desktop's keyring, so no test touches the user's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "settings/keychain.h"
#include "store/tests/store_test_env.h"
#include "testing/exit_watch.h"
#include "testing/temp_folder.h"

int main(int argc, char** argv) {
  secrets::set_shared_keychain(std::make_shared<secrets::Keychain>(
      nullptr, secrets::KeychainConfig{.service = "Zaro-test-", .tag = "00000000", .enabled = false}));

  const fixture::TempFolder root("zd-store-test", fixture::kPrivateFolder);  // removed when main returns
  const std::filesystem::path& base = root.path();
  std::filesystem::create_directories(base / "home" / ".config");
  ::setenv("HOME", (base / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (base / "home" / ".config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (base / "home" / ".local" / "share").c_str(), 1);
  ::setenv("VORQ_DATA_DIR", (base / "data").c_str(), 1);
  zdtest::set_root(base);

  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  fixture::watch_exit(result);
  return result;
}
