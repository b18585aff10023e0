#include "testing/openbox.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "testing/child_process.h"

namespace fixture {
namespace {

std::optional<std::filesystem::path> openbox_path() { return find_program("/usr/bin/openbox", "openbox"); }

}  // namespace

bool Openbox::available() { return openbox_path().has_value(); }

Openbox::Openbox() {
  const auto program = openbox_path();
  if (!program) throw std::runtime_error("openbox is not installed");
  folder_ = make_temp_folder("openbox");
  // It serves once it has taken over the windows already there, when it runs its start-up
  // command; it names itself on the root window before that, and a window mapped in between may
  // never be managed.
  const auto ready = folder_ / "ready";
  pid_ = spawn_child({program->string(), "--sm-disable", "--startup", "/usr/bin/touch " + ready.string()},
                     folder_ / "openbox.log", "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(ready)) {
    if (std::chrono::steady_clock::now() > deadline) {
      const std::string log = read_text_file(folder_ / "openbox.log");
      stop_child(pid_, std::chrono::seconds(2));
      throw std::runtime_error("openbox did not come up: " + log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

Openbox::~Openbox() {
  stop_child(pid_, std::chrono::seconds(2));
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

}  // namespace fixture
