// How much the download list paints: a software renderer pays for every pixel painted, so the
// rows' area is covered once by the list's large fills (the box under the rows), never by a frame
// filled under the box as well. Drawn in a toolkit context without a window, read back from the
// draw list.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "app/actions/run_action.h"
#include "app/app.h"
#include "ui/fonts/font_install.h"
#include "ui/fonts/text_shaper.h"
#include "ui/text/text_painter.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/current_theme.h"
#include "windows/list/download_list.h"
#include "windows/list/list_state.h"

namespace {

// A triangle of the draw list with the clip rectangle it was drawn in.
struct Triangle {
  ImVec2 a, b, c;
  ImVec4 clip;
  [[nodiscard]] float area() const { return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2; }
  [[nodiscard]] bool covers(float x, float y) const {
    if (x < clip.x || x >= clip.z || y < clip.y || y >= clip.w) return false;
    const auto side = [&](ImVec2 p, ImVec2 q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
  }
};

class ListPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext(fonts::shared_atlas());
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(900, 500);
    io.IniFilename = nullptr;
    theme::apply_theme(context_);
    const float size = theme::current_theme().sizes[theme::Size::font_ui];
    fonts::install_fonts("en", false, size, theme::current_theme().sizes[theme::Size::font_ui_bold]);
    shaper_ = std::make_unique<fonts::TextShaper>(fonts::Family::ui, std::round(size));
    painter_ = std::make_unique<text::TextPainter>(*shaper_);
    app_.settings.language_asked = true;
    for (std::uint64_t i = 1; i <= 500; ++i) {
      app::ListEntry entry;
      entry.item.id = i;
      entry.item.file_name = fmt::format("file-{:04}.bin", i);
      entry.item.size = 1000 * i;
      entry.item.downloaded = *entry.item.size;
      entry.item.status = store::DownloadStatus::complete;
      entry.item.added = "Dec 01 10:00:00 2026";
      app_.items.push_back(std::move(entry));
    }
  }
  void TearDown() override {
    painter_.reset();
    shaper_.reset();
    ImGui::DestroyContext(context_);
  }

  // The triangles of a frame with the list over `rect`, in a window that paints no background.
  std::vector<Triangle> frame(const widgets::RectF& rect) {
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    app::ChosenAction chosen;
    list::download_list(app_, state_, *painter_, rect, 1, false, chosen);
    ImGui::End();
    ImGui::Render();
    std::vector<Triangle> out;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
      const ImDrawList* dl = data->CmdLists[l];
      for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        if (cmd.UserCallback) continue;
        const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset;
        const ImDrawIdx* ix = dl->IdxBuffer.Data + cmd.IdxOffset;
        for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
          out.push_back({v[ix[i]].pos, v[ix[i + 1]].pos, v[ix[i + 2]].pos, cmd.ClipRect});
        }
      }
    }
    return out;
  }

  ImGuiContext* context_ = nullptr;
  std::unique_ptr<fonts::TextShaper> shaper_;
  std::unique_ptr<text::TextPainter> painter_;
  app::App app_;
  list::ListState state_;
};

TEST_F(ListPaint, RowsAreaIsCoveredOnceByTheLargeFills) {
  const widgets::RectF rect{20, 30, 820, 470};
  frame(rect);  // the first frame lays the columns out
  const std::vector<Triangle> triangles = frame(rect);
  // The fills larger than a row: the box and whatever else is painted under or over all rows.
  std::vector<Triangle> large;
  for (const Triangle& t : triangles) {
    if (t.area() > 20'000) large.push_back(t);
  }
  ASSERT_FALSE(large.empty());
  // Points of the rows' area: below the header, above the scroll bar, left of the vertical one.
  const float header = theme::current_theme().sizes[theme::Size::list_header];
  int points = 0;
  for (float y = rect.min_y + header + 10.61f; y < rect.max_y - 30; y += 7) {
    for (float x = rect.min_x + 5.37f; x < rect.max_x - 30; x += 11) {
      const auto covering = std::count_if(large.begin(), large.end(), [&](const Triangle& t) { return t.covers(x, y); });
      ASSERT_EQ(covering, 1) << "at " << x << ", " << y;
      ++points;
    }
  }
  EXPECT_GT(points, 1000);
}

}  // namespace
