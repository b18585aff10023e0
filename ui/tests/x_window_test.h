#pragma once
// The base of the tests that open real windows: a private X server for each test suite (DISPLAY
// names it), a data folder of each test's own, and the window off the screen unless asked; and
// the same under a window manager (FramedWindowTest).

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testing/child_process.h"
#include "testing/openbox.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

namespace zdtest {

template <class Base = ::testing::Test>
class XWindowTest : public Base {
 protected:
  // `folder`: how the test's data folder is named; `offscreen`: VORQ_OFFSCREEN is set.
  explicit XWindowTest(std::string folder, bool offscreen = true) : folder_(std::move(folder)), offscreen_(offscreen) {}

  static void SetUpTestSuite() {
    if (!fixture::Xvfb::available()) return;
    xvfb_ = new fixture::Xvfb();
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete xvfb_;
    xvfb_ = nullptr;
  }
  // What the test needs that the machine lacks ("" when nothing is): the test is skipped, naming it.
  [[nodiscard]] virtual std::string missing() const { return {}; }

  void SetUp() override {
    if (!xvfb_) GTEST_SKIP() << "Xvfb is not installed (package xvfb): the window tests need an X server";
    if (const std::string lacking = missing(); !lacking.empty()) GTEST_SKIP() << lacking;
    dir_ = fixture::make_temp_folder(folder_);
    setenv("VORQ_DATA_DIR", dir_.c_str(), 1);
    if (offscreen_) setenv("VORQ_OFFSCREEN", "1", 1);
  }
  void TearDown() override {
    for (const char* v : {"VORQ_DATA_DIR", "VORQ_OFFSCREEN"}) unsetenv(v);
    if (dir_.empty()) return;
    // The program's crash monitor outlives it for a moment and removes its socket meanwhile: a
    // file gone under the walk is no fault; the walk is repeated until nothing is left.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
      if (!std::filesystem::exists(dir_, ec)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the test's folder " << dir_ << " could not be removed";
  }

  // Runs a program (xdotool, import, xprop, ...) to its end and gives what it printed.
  std::string run_tool(std::vector<std::string> args) {
    const auto out = dir_ / "tool.out";
    fixture::run_child(std::move(args), out, "");
    return fixture::read_text_file(out);
  }

  // The X window titled exactly `title`, once there is one (the first xdotool finds).
  std::string x_window_titled(std::string_view title) {
    const std::string id = run_tool({"/usr/bin/xdotool", "search", "--sync", "--name", "^" + std::string(title) + "$"});
    return id.substr(0, id.find('\n'));
  }
  // The picture of the window titled exactly `title`, as import takes it, kept as `file`.
  void import_window(std::string_view title, const std::filesystem::path& file) {
    run_tool({"/usr/bin/import", "-window", x_window_titled(title), file.string()});
  }

  // The clipboard's text as xclip reads it.
  std::string clipboard() { return run_tool({"/usr/bin/xclip", "-o", "-selection", "clipboard"}); }
  // Puts `text` on the clipboard through xclip, which stays in the background serving it until
  // another program takes the clipboard. xclip's parent returns before its child has claimed the
  // selection, so this waits until the text reads back. False when it never did.
  bool set_clipboard(const std::string& text) {
    const auto file = dir_ / "clip.txt";
    {
      std::FILE* f = std::fopen(file.c_str(), "wb");
      if (!f) return false;
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    run_tool({"/usr/bin/xclip", "-selection", "clipboard", "-i", file.string()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (clipboard() != text) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  inline static fixture::Xvfb* xvfb_ = nullptr;
  std::filesystem::path dir_;

 private:
  std::string folder_;
  bool offscreen_;
};

// The same under a window manager (openbox, for the whole suite), as on a desktop: windows framed,
// placed, moved and given the keyboard focus. Skipped without openbox.
template <class Base = ::testing::Test>
class FramedWindowTest : public XWindowTest<Base> {
 protected:
  using XWindowTest<Base>::XWindowTest;

  static void SetUpTestSuite() {
    XWindowTest<Base>::SetUpTestSuite();
    if (XWindowTest<Base>::xvfb_ && fixture::Openbox::available()) wm_ = new fixture::Openbox();
  }
  static void TearDownTestSuite() {
    delete wm_;
    wm_ = nullptr;
    XWindowTest<Base>::TearDownTestSuite();
  }
  void SetUp() override {
    XWindowTest<Base>::SetUp();
    if (this->IsSkipped()) return;
    if (!wm_) GTEST_SKIP() << "openbox is not installed (package openbox): the test needs a window manager";
  }

  inline static fixture::Openbox* wm_ = nullptr;
};

}  // namespace zdtest
