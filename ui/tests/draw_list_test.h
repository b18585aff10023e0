#pragma once
// A toolkit context without a window for tests that read back what a painter left in a draw list:
// the current theme is restored afterwards; the zoom is 1.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "ui/paint/primitives.h"
#include "ui/tests/toolkit_context.h"
#include "ui/theme/current_theme.h"
#include "ui/window/zoom.h"

namespace zdtest {

class DrawListTest : public ToolkitContextTest {
 protected:
  void SetUp() override {
    before_ = theme::current_theme();
    window::set_zoom_factor(1.0f);
    ToolkitContextTest::SetUp();
    ImGui::NewFrame();
    list_ = ImGui::GetForegroundDrawList();
  }
  void TearDown() override {
    ImGui::EndFrame();
    ToolkitContextTest::TearDown();
    theme::install_theme(before_);
  }
  [[nodiscard]] paint::Painter painter() const { return {list_, 1.0f}; }
  [[nodiscard]] int mark() const { return list_->VtxBuffer.Size; }
  // The x extent of the vertices in the role's colour written since `from`.
  [[nodiscard]] std::optional<std::pair<float, float>> extent(int from, theme::Role role) const {
    const std::uint32_t colour = palette::straight_rgba(theme::current_palette()[role]);
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    for (int i = from; i < list_->VtxBuffer.Size; ++i) {
      if (list_->VtxBuffer[i].col != colour) continue;
      lo = std::min(lo, list_->VtxBuffer[i].pos.x);
      hi = std::max(hi, list_->VtxBuffer[i].pos.x);
    }
    if (lo > hi) return std::nullopt;
    return std::pair{lo, hi};
  }

  theme::Theme before_;
  ImDrawList* list_ = nullptr;
};

}  // namespace zdtest
