#pragma once
// A window test's fixture under a window manager (openbox, for the whole suite), as on a desktop:
// windows framed, placed and given the keyboard focus. Skipped without openbox.
//   class MenusByHand : public fixture::Framed<MenubarWindow> {};
#include <gtest/gtest.h>

#include "testing/openbox.h"

namespace fixture {

template <class Fixture>
class Framed : public Fixture {
 protected:
  static void SetUpTestSuite() {
    Fixture::SetUpTestSuite();
    if (Fixture::xvfb_ && Openbox::available()) wm_ = new Openbox();
  }
  static void TearDownTestSuite() {
    delete wm_;
    wm_ = nullptr;
    Fixture::TearDownTestSuite();
  }
  void SetUp() override {
    Fixture::SetUp();
    if (this->IsSkipped()) return;
    if (!wm_) GTEST_SKIP() << "openbox is not installed (package openbox): the test needs a window manager";
  }

  inline static Openbox* wm_ = nullptr;
};

}  // namespace fixture
