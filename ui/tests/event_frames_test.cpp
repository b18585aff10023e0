// The frames a window draws for an input event: a wheel step is drawn in its own frame alone,
// every other event gets the frames after it that the toolkit's hover and focus settle in.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include "ui/window/internal/event_frames.h"

namespace {

TEST(EventFrames, AWheelStepDrawsOneFrameOtherInputSettles) {
  const struct {
    Uint32 type;
    int frames;
  } cases[] = {
      {SDL_MOUSEWHEEL, 1},      {SDL_MOUSEMOTION, 3}, {SDL_MOUSEBUTTONDOWN, 3}, {SDL_MOUSEBUTTONUP, 3},
      {SDL_KEYDOWN, 3},         {SDL_KEYUP, 3},       {SDL_TEXTINPUT, 3},       {SDL_WINDOWEVENT, 3},
  };
  for (const auto& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    EXPECT_EQ(window::internal::frames_for_event(e), c.frames) << "event type " << c.type;
  }
}

}  // namespace
