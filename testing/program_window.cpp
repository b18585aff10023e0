/*
 * Keeps one long-running child program and drives its windows through the socket test-driver.sock
 * in the data folder. start() ends any earlier child, stores the new settings in start_, spawns
 * the child and connects driver_; open() adds the wait for a window. start_again() builds its
 * command from the same start_, so it needs an earlier start().
 */
#include "testing/program_window.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "testing/child_process.h"
#include "testing/list_file.h"
#include "testing/private_home.h"

namespace fixture {

void write_list_file(const std::filesystem::path& data, const nlohmann::json& items, const nlohmann::json& settings,
                     const nlohmann::json& more) {
  nlohmann::json list = list_file(settings, items);
  // A key in `more` replaces the whole value under that key, so a "settings" object here would
  // drop the one list_file made. A null `more` is skipped, since update throws on a non-object.
  if (more.is_object()) list.update(more);
  write_text_file(data / "downloads.json", list.dump());
}

std::vector<std::string> ProgramWindow::command(const std::vector<std::string>& args) const {
  std::vector<std::string> more{"VORQ_TEST_DRIVER=1"};
  more.insert(more.end(), start_.env.begin(), start_.env.end());
  std::vector<std::string> program{start_.program.string()};
  program.insert(program.end(), args.begin(), args.end());
  return PrivateHome(start_.home, start_.data).command(program, more);
}

std::optional<std::string> ProgramWindow::start(Start start) {
  stop();
  start_ = std::move(start);
  data_ = start_.data;
  pid_ = spawn_child(command(start_.args), data_ / "program.log", "");
  auto connected = UiDriver::connect(data_ / "test-driver.sock");
  // The child is not ended here when the connection fails: pid_ still holds it, for stop() or the
  // destructor.
  if (!connected) return connected.error() + "\n" + log();
  driver_.emplace(std::move(*connected));
  return std::nullopt;
}

std::optional<UiWindow> ProgramWindow::open(Start start, std::string_view title) {
  if (const auto failed = this->start(std::move(start))) {
    ADD_FAILURE() << *failed;
    return std::nullopt;
  }
  auto window = driver_->wait_for_window(title);
  if (!window) ADD_FAILURE() << "no window \"" << title << "\"\n" << log();
  return window;
}

int ProgramWindow::start_again(const std::vector<std::string>& args) {
  const int status = run_child(command(args), data_ / "second.log", "");
  EXPECT_EQ(status, 0) << read_text_file(data_ / "second.log");
  return status;
}

std::string ProgramWindow::log() const { return read_text_file(data_ / "program.log"); }

nlohmann::json ProgramWindow::saved_list() const {
  return nlohmann::json::parse(read_text_file(data_ / "downloads.json"), nullptr, false);
}

std::optional<UiWindow> ProgramWindow::wait_for_window(std::string_view title, std::chrono::milliseconds wait) {
  if (!driver_) return std::nullopt;
  return driver_->wait_for_window(title, wait);
}

std::optional<int> ProgramWindow::wait_for_exit(std::chrono::milliseconds wait) {
  int status = 0;
  // waitpid with WNOHANG returns 0 while the child runs. pid_ is tested first because waitpid(-1)
  // would reap any child of the test.
  if (pid_ <= 0 || !wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, wait)) return std::nullopt;
  // The child is reaped and its number may be reused, so it must not be signalled by a later
  // stop().
  pid_ = -1;
  driver_.reset();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ProgramWindow::stop(std::chrono::milliseconds wait) {
  driver_.reset();
  stop_child(pid_, wait);
}

}  // namespace fixture
