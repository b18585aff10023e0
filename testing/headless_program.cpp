/*
 * Runs the program as a child process whose output goes to a log file, and learns how far it has
 * come by polling that file; the destructor stops the child.
 */
#include "testing/headless_program.h"

#include "testing/child_process.h"
#include "testing/private_home.h"

#include <chrono>
#include <thread>

namespace fixture {

using namespace std::chrono_literals;

HeadlessProgram::HeadlessProgram(const std::filesystem::path& program, const std::filesystem::path& data,
                                 const std::filesystem::path& downloads, std::filesystem::path log,
                                 const std::optional<std::filesystem::path>& home)
    : log_(std::move(log)) {
  // The data folder /t/x/data gives the home /t/x/home. With a trailing slash, parent_path() drops
  // only the slash and the home would land inside the data folder.
  const PrivateHome own(home ? *home : data.parent_path() / "home", data);
  pid_ = spawn_child(
      own.command({program.string(), "--headless", "--data", data.string(), "--downloads", downloads.string()}), log_,
      "");
}

HeadlessProgram::~HeadlessProgram() { stop_child(pid_, 10s); }

bool HeadlessProgram::wait_ready() const {
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until) {
    // The whole log is searched each time, so a line written before the call counts too.
    if (log().find("The remote control") != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::string HeadlessProgram::log() const { return read_text_file(log_); }

}  // namespace fixture
