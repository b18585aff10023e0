#pragma once
// A small main window over an App for window tests under a private X server: the scripted window
// of testing/window_test.h, its record an App. Each frame it runs the given part of the dialog
// pass on the App, and a script on a thread of its own drives the windows through the test
// driver, reaching the App on the UI thread through on_ui. The window closes when the script has
// returned. The test binary links zd_window_test and the window libraries.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/app.h"
#include "testing/window_test.h"
#include "texts/ui_language.h"       // the UI language a script reads its texts in
#include "ui/text/ui_translation.h"

namespace fixture {

// What the script holds: on_ui, tr and the App (`app`, UI thread only).
using AppHost = WindowScript<app::App>;

// Opens the host window at 100,80 over a fresh App, in the language and theme the test set, and
// runs it until the script has returned.
inline void run_app_host(const std::function<void(app::App&)>& pass, const std::function<void(AppHost&)>& script) {
  app::App app;
  const auto ran = run_scripted_window([&] { pass(app); },
                                       [&](ScriptedFrame& ui) {
                                         AppHost host{ui, app};
                                         script(host);
                                       },
                                       std::nullopt, window::Point{100, 80});
  ASSERT_TRUE(ran) << ran.error();
}

}  // namespace fixture
