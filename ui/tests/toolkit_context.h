#pragma once
// A toolkit context without a window, for tests that run the toolkit's frames themselves: an 800 x
// 600 display, no settings file, the font atlas built; destroyed after the test.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/paint/primitives.h"

namespace zdtest {

class ToolkitContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(800, 600);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  void TearDown() override { ImGui::DestroyContext(context_); }

  // Two frames with the pointer at (x, y) drawing `body` (given a painter on the window's draw
  // list) in a 400 x 300 window; whether a tooltip showed in the second.
  template <typename Body>
  bool tooltip_after(float x, float y, Body body) {
    bool shown = false;
    for (int frame = 0; frame < 2; ++frame) {
      ImGui::GetIO().MousePos = ImVec2(x, y);
      ImGui::GetIO().DeltaTime = 1.0f / 60;
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(400, 300));
      ImGui::Begin("frames", nullptr, ImGuiWindowFlags_NoDecoration);
      body(paint::Painter{ImGui::GetWindowDrawList(), 1.0f});
      ImGui::End();
      ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
      shown = tip != nullptr && tip->Active;
      ImGui::EndFrame();
    }
    return shown;
  }

  ImGuiContext* context_ = nullptr;
};

}  // namespace zdtest
