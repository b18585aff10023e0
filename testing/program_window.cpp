#include "testing/program_window.h"

#include "testing/child_process.h"

namespace fixture {

std::optional<std::string> ProgramWindow::start(Start start) {
  stop();
  data_ = start.data;
  std::filesystem::create_directories(start.home);
  std::vector<std::string> command{"/usr/bin/env", "HOME=" + start.home.string(),
                                   "XDG_CONFIG_HOME=" + (start.home / ".config").string(), "VORQ_TEST_DRIVER=1"};
  for (std::string& variable : start.env) command.push_back(std::move(variable));
  command.push_back(start.program.string());
  for (std::string& arg : start.args) command.push_back(std::move(arg));
  pid_ = spawn_child(std::move(command), data_ / "program.log", "");
  auto connected = UiDriver::connect(data_ / "test-driver.sock");
  if (!connected) return connected.error() + "\n" + log();
  driver_.emplace(std::move(*connected));
  return std::nullopt;
}

std::string ProgramWindow::log() const { return read_text_file(data_ / "program.log"); }

nlohmann::json ProgramWindow::saved_list() const {
  return nlohmann::json::parse(read_text_file(data_ / "downloads.json"), nullptr, false);
}

std::optional<UiWindow> ProgramWindow::wait_for_window(std::string_view title, std::chrono::milliseconds wait) {
  if (!driver_) return std::nullopt;
  return driver_->wait_for_window(title, wait);
}

void ProgramWindow::stop(std::chrono::milliseconds wait) {
  driver_.reset();
  stop_child(pid_, wait);
}

}  // namespace fixture
