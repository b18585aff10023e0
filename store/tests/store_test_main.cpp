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
#include "testing/private_home.h"
#include "testing/temp_folder.h"

int main(int argc, char** argv) {
  secrets::set_shared_keychain(std::make_shared<secrets::Keychain>(
      nullptr, secrets::KeychainConfig{.service = "Zaro-test-", .tag = "00000000", .enabled = false}));

  const fixture::TempFolder root("zd-store-test", fixture::kPrivateFolder);  // removed when main returns
  const std::filesystem::path& base = root.path();
  fixture::PrivateHome(base / "home", base / "data").enter();
  zdtest::set_root(base);

  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  fixture::watch_exit(result);
  return result;
}
