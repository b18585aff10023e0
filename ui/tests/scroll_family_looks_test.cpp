// The scroll pane with its bars and corner, a scroll area, a tab sheet and a headline box in the
// dark classic palette, the high-contrast theme and a theme with the classic bar look, hovered so
// that the bars show their arrows: screenshots for the eye, with the nodes checked to be there.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "i18n/catalogue.h"
#include "ui/controls/headline_box.h"
#include "ui/controls/scroll_area.h"
#include "ui/controls/tab_sheet.h"
#include "ui/dialog/scroll_pane.h"
#include "ui/tests/controls_window.h"
#include "ui/theme/current_theme.h"

namespace {

using fixture::UiNode;
using widgets::NodeRole;

class ScrollFamilyLooks : public zdtest::ControlsWindow {
 protected:
  ScrollFamilyLooks() : ControlsWindow("ui-scroll-looks") {}
};

TEST_F(ScrollFamilyLooks, DarkHighContrastAndClassicBars) {
  struct Look {
    const char* theme;
    bool dark;
  };
  const Look looks[] = {{"classic", true}, {"high-contrast", false}, {"metro", false}};
  const std::vector<winui::DesignedTab> tabs{{"General", 0, 62, 2, 60}, {"Connection", 60, 142, 62, 140}};
  const auto built = intl::Catalogue::build({}, {"en"});
  std::string notes;
  for (int i = 0; i < 120; ++i) notes += "Release note line " + std::to_string(i) + ". ";
  for (const Look& look : looks) {
    SCOPED_TRACE(look.theme);
    const std::string title = std::string("Looks ") + look.theme + (look.dark ? " dark" : "");
    std::size_t selected = 0;
    show({.title = title, .width = 600, .height = 400, .theme = look.theme, .dark = look.dark},
         [&](float w, float h) {
           dialog::scroll_pane({0, 0, w, h}, "looks", 640, 700, false, 1, [&](float x, float y) {
             ImGuiWindow* window = ImGui::GetCurrentWindow();
             const paint::Painter p{window->DrawList, ImGui::GetIO().DisplayFramebufferScale.x};
             dialogs::headline_box(p, x + 10, y + 10, 520, "looks-banner", "Catch downloads from your browser",
                                   "Add the extension to your browser; it hands the links you click to the program.");
             if (const auto c = winui::tab_sheet(x + 10, {x + 10, y + 110, x + 560, y + 340}, tabs, selected,
                                                 *built.catalogue, intl::kEnglish))
               selected = *c;
             const widgets::RectF area{x + 20, y + 140, x + 540, y + 330};
             paint::sunken_frame(p, area, paint::FieldState::read_only);
             winui::scroll_area(window->GetID("notes"), area, notes, theme::current_palette()[theme::Role::text], 13,
                                false);
           });
         },
         [&](fixture::UiDriver& d, const fixture::UiWindow& w) {
           ASSERT_TRUE(d.wait_for_node(w, NodeRole::tab, "General"));
           ASSERT_TRUE(zdtest::wait_for_match(d, w, [](const UiNode& n) { return n.role == NodeRole::scroll_bar; }));
           const std::string xid = x11_window(title);
           pointer_to(xid, 300, 300);  // the pointer may still rest where the last window had it
           const std::uint64_t before = zdtest::frame_count(d, w);
           pointer_to(xid, 591, 200);
           ASSERT_TRUE(zdtest::wait_frame_after(d, w, before));
           EXPECT_TRUE(d.screenshot(w, artefacts() / (title + ".png")));
         });
  }
}

}  // namespace
