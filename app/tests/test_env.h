#pragma once
// The settings tests run with HOME, XDG_* and VORQ_DATA_DIR pointed at a private temporary folder
// (made by the test main), and, when dbus-run-session is installed, on a private session bus.

#include <filesystem>
#include <string>

namespace zdtest {

// The private folder of this test process.
std::filesystem::path root();
// Starts an unlocked gnome-keyring on the private session bus (once per process; later calls
// unlock its login keyring again); false when there is no private bus or the daemon can't be
// started.
bool start_session_keyring();
// Runs this test binary with `args` and the environment changed by `env` ("NAME=value" entries);
// gives its standard output, or nullopt when it failed.
std::optional<std::string> run_self(const std::vector<std::string>& args, const std::vector<std::string>& env);

}  // namespace zdtest
