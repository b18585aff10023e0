// Button events queued faster than a busy window draws its frames: each click still reaches the
// toolkit as a press and a release of its own, and the system's double click stays one.
#include <gtest/gtest.h>
#include <imgui.h>
#include <SDL2/SDL.h>

#include <deque>
#include <string>
#include <vector>

#include "ui/window/internal/button_pacing.h"

namespace {

SDL_MouseButtonEvent button(Uint32 type, Uint8 which, Uint8 clicks) {
  SDL_MouseButtonEvent e{};
  e.type = type;
  e.button = which;
  e.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.clicks = clicks;
  return e;
}

// What the toolkit saw, frame by frame, of every event queued before the first frame: "c" a
// click, "d" a double click, "-" nothing; frames of `seconds` each.
std::string frames_seen(std::deque<SDL_MouseButtonEvent> queued, float seconds, int button_index) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(100, 100);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  window::internal::ButtonPacing pacing;
  std::string seen;
  for (int frame = 0; frame < 8; ++frame) {
    while (!queued.empty() && (pacing.press_coming(queued.front()), pacing.takes(queued.front()))) {
      pacing.taken(queued.front());
      queued.pop_front();
    }
    io.DeltaTime = seconds;
    pacing.before_new_frame(io);
    ImGui::NewFrame();
    pacing.after_new_frame(io);
    seen += ImGui::IsMouseDoubleClicked(button_index) ? 'd' : ImGui::IsMouseClicked(button_index) ? 'c' : '-';
    ImGui::EndFrame();
    pacing.next_frame();
  }
  ImGui::DestroyContext(context);
  return seen;
}

TEST(ButtonPacing, ClicksQueuedTogetherReachTheToolkitOneByOne) {
  const auto down = [](Uint8 b, Uint8 clicks) { return button(SDL_MOUSEBUTTONDOWN, b, clicks); };
  const auto up = [](Uint8 b) { return button(SDL_MOUSEBUTTONUP, b, 1); };
  struct Case {
    const char* what;
    std::deque<SDL_MouseButtonEvent> queued;
    float frame_seconds;
    int index;
    std::string want;
  };
  const std::vector<Case> cases{
      {"one click", {down(1, 1), up(1)}, 0.02f, 0, "c-------"},
      {"a double click in one frame's events", {down(1, 1), up(1), down(1, 2), up(1)}, 0.02f, 0, "c-d-----"},
      {"a double click on frames longer than the toolkit's double-click time",
       {down(1, 1), up(1), down(1, 2), up(1)}, 0.4f, 0, "c-d-----"},
      {"two single clicks", {down(1, 1), up(1), down(1, 1), up(1)}, 0.4f, 0, "c-c-----"},
      {"a triple click: the third is a click of its own", {down(1, 1), up(1), down(1, 2), up(1), down(1, 3), up(1)},
       0.02f, 0, "c-d-c---"},
      {"the secondary button", {down(3, 1), up(3), down(3, 2), up(3)}, 0.02f, 1, "c-d-----"},
      {"another button's press does not wait", {down(1, 1), down(3, 1), up(3), up(1)}, 0.02f, 1, "c-------"},
      // Its release went to a window that opened under the pointer: the next press lets the button
      // go for a frame, then is a click (it waited for ever).
      {"a press whose release never came, then a click", {down(1, 1), down(1, 1), up(1)}, 0.4f, 0, "c-c-----"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(frames_seen(c.queued, c.frame_seconds, c.index), c.want);
  }
}

TEST(ButtonPacing, TheHeldStateFollowsTheTakenEventsNotTheDevice) {
  window::internal::ButtonPacing pacing;
  const auto down = button(SDL_MOUSEBUTTONDOWN, 1, 1), up = button(SDL_MOUSEBUTTONUP, 1, 1);
  pacing.taken(down);
  EXPECT_TRUE(pacing.any_held());
  pacing.taken(up);
  EXPECT_FALSE(pacing.any_held()) << "the next press is still queued";
  EXPECT_FALSE(pacing.takes(down)) << "a second press in the same frame waits";
  pacing.next_frame();
  // A release taken by another window lets the button go here too.
  pacing.taken(down);
  EXPECT_TRUE(pacing.let_go(SDL_BUTTON_LEFT));
  EXPECT_FALSE(pacing.any_held());
  EXPECT_FALSE(pacing.let_go(SDL_BUTTON_LEFT)) << "not held any more";
}

}  // namespace
