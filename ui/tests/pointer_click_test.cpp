// Clicks as the window delivers them: SDL button events turned into frame input over several
// frames, and the toolkit's own buttons in a context the theme prepared.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <SDL2/SDL.h>

#include <vector>

#include "ui/controls/control_sense.h"
#include "ui/theme/apply_theme.h"
#include "ui/theme/toolkit_styles.h"
#include "ui/widgets/keyboard.h"
#include "ui/window/internal/sdl_input.h"

namespace {

using namespace widgets;

struct Button {
  Uint32 type;
  int x, y;
};

SDL_Event sdl(const Button& b) {
  SDL_Event e{};
  e.type = b.type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = b.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = b.x;
  e.button.y = b.y;
  return e;
}

TEST(PointerClick, APressHeldOverAnyNumberOfFramesStillClicks) {
  // The control covers (10, 10)-(50, 30).
  struct Case {
    const char* name;
    std::vector<std::vector<Button>> frames;
    std::vector<bool> clicked;
  };
  const Button down{SDL_MOUSEBUTTONDOWN, 20, 20}, up{SDL_MOUSEBUTTONUP, 30, 25};
  const Case cases[] = {
      {"within one frame", {{down, up}}, {true}},
      {"up in the next frame", {{down}, {up}}, {false, true}},
      {"held over many frames", {{down}, {}, {}, {}, {}, {}, {up}, {}}, {false, false, false, false, false, false, true, false}},
      {"released elsewhere", {{down}, {}, {{SDL_MOUSEBUTTONUP, 90, 25}}}, {false, false, false}},
      {"pressed elsewhere", {{{SDL_MOUSEBUTTONDOWN, 90, 25}}, {}, {up}}, {false, false, false}},
      {"on the edges", {{{SDL_MOUSEBUTTONDOWN, 10, 10}}, {}, {{SDL_MOUSEBUTTONUP, 50, 30}}}, {false, false, true}},
  };
  for (const Case& c : cases) {
    FrameInput in;
    std::vector<bool> got;
    for (const auto& frame : c.frames) {
      for (const Button& b : frame) window::internal::add_event(in, sdl(b));
      got.push_back(clicked_in(in, 10, 10, 50, 30));
      in.next_frame();
    }
    EXPECT_EQ(got, c.clicked) << c.name;
  }
  // While held, the press still knows where it began.
  FrameInput in;
  window::internal::add_event(in, sdl(down));
  in.next_frame();
  in.next_frame();
  EXPECT_EQ(press_origin_in(in, 10, 10, 50, 30), (std::pair<float, float>{20, 20}));
}

TEST(PointerClick, TheToolkitsButtonsTakeALongPressAsAClick) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.FontAllowUserScaling = true;
  theme::apply_theme(context);
  EXPECT_FALSE(io.FontAllowUserScaling) << "no Ctrl+wheel zoom of the toolkit's own";
  io.DisplaySize = ImVec2(200, 100);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  // Frames of 0.5 s: each button is pressed in frame 1, held for 5 s and released. The first is
  // the toolkit's own, named by its label; the second one of ours, under an id we made (the toolkit
  // forgets a pressed item whose id it was not asked for again in the next frame).
  for (const ImVec2 at : {ImVec2(20, 15), ImVec2(120, 15)}) {
    int clicks = 0, ours = 0;
    for (int frame = 0; frame < 14; ++frame) {
      io.DeltaTime = 0.5f;
      io.MousePos = at;
      io.MouseDown[0] = frame >= 1 && frame <= 11;
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(io.DisplaySize);
      ImGui::Begin("long press", nullptr, ImGuiWindowFlags_NoDecoration);
      ImGui::SetCursorPos(ImVec2(5, 5));
      if (ImGui::Button("Start", ImVec2(80, 24))) ++clicks;
      const winui::ControlResponse got = winui::sense_control(widgets::RectF{100, 5, 180, 29}, ImHashStr("ours"), {});
      if (got.clicked) ++ours;
      ImGui::End();
      ImGui::EndFrame();
    }
    EXPECT_EQ(clicks + ours, 1) << at.x;
    EXPECT_EQ(ours, at.x > 100 ? 1 : 0) << at.x;
  }
  theme::forget_visuals(context);
  theme::forget_toolkit_styles(context);
  ImGui::DestroyContext(context);
}

}  // namespace
