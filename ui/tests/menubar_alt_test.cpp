// The menu bar's Alt keys as the window delivers them: SDL key events turned into frame input, then
// the menu bar's state across frames.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/widgets/keyboard.h"
#include "ui/widgets/menubar_alt.h"
#include "ui/window/internal/sdl_input.h"

namespace {

using namespace widgets;

// One SDL event as X11 delivers it: a modifier key's own press already carries its modifier, its
// release no longer does.
struct Ev {
  // The defaults let a mouse event be written with its type alone; the key, modifiers and repeat
  // are read for key events only.
  Uint32 type;
  SDL_Keycode key = SDLK_UNKNOWN;
  Uint16 mods = KMOD_NONE;
  Uint8 repeat = 0;
};
constexpr Ev alt_down{SDL_KEYDOWN, SDLK_LALT, KMOD_LALT};
constexpr Ev alt_repeat{SDL_KEYDOWN, SDLK_LALT, KMOD_LALT, 1};
constexpr Ev alt_up{SDL_KEYUP, SDLK_LALT, KMOD_NONE};
constexpr Ev altgr_down{SDL_KEYDOWN, SDLK_RALT, KMOD_RALT};
constexpr Ev altgr_up{SDL_KEYUP, SDLK_RALT, KMOD_NONE};
constexpr Ev click{SDL_MOUSEBUTTONDOWN};
Ev with_alt(Uint32 type, SDL_Keycode key) { return {type, key, KMOD_LALT}; }

// SDL_Event is a union, so only the member that belongs to the type may be filled in. Any type
// other than the two key events is built as a left button event.
SDL_Event sdl(const Ev& ev) {
  SDL_Event e{};
  e.type = ev.type;
  if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) {
    e.key.keysym.sym = ev.key;
    e.key.keysym.mod = ev.mods;
    e.key.repeat = ev.repeat;
    e.key.state = ev.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
  }
  return e;
}

// One entry for each frame, empty where nothing opened, so a case checks the frame in which a menu
// opens and not just that it did.
struct Frames {
  std::vector<std::optional<std::size_t>> opened;  // per frame
  bool cues = false;                               // turned on in some frame
};

// The tap detector and the input both live across the frames, as they must for an Alt held over
// several of them. The titles' keys are t, d, v, o and h, so Alt+V opens index 2.
Frames run_frames(const std::vector<std::vector<Ev>>& frames, bool idle = true) {
  const std::vector<std::string> titles{"t", "d", "v", "o", "h"};
  MenubarAlt state;
  FrameInput in;
  Frames run;
  for (const auto& frame : frames) {
    for (const Ev& ev : frame) window::internal::add_event(in, sdl(ev));
    const MenubarAltStep step = step_menubar_alt(state, menubar_alt_keys(in), titles, idle);
    run.opened.push_back(step.open);
    run.cues = run.cues || step.cues_on;
    // Comes after the step, which still needs this frame's presses; without it they would count
    // again in the next frame.
    in.next_frame();
  }
  return run;
}

// Alt opens the first menu on its release, and only if no other key or click came in between; F10
// opens it on the press. Once V has opened title 2, letting go of Alt must not open title 0 over
// it. The cues come on with Alt whether or not a menu opens.
TEST(MenubarAlt, ALoneAltOpensTheFirstMenu) {
  using O = std::optional<std::size_t>;
  struct Case {
    const char* name;
    std::vector<std::vector<Ev>> frames;
    std::vector<O> opened;
    bool cues;
  };
  const Case cases[] = {
      {"down, then up a frame later", {{alt_down}, {alt_up}}, {O{}, O{0}}, true},
      {"down and up within one frame", {{alt_down, alt_up}}, {O{0}}, true},
      {"held over frames with repeats", {{alt_down}, {alt_repeat}, {}, {alt_repeat}, {alt_up}}, {O{}, O{}, O{}, O{}, O{0}}, true},
      {"the right Alt", {{altgr_down}, {altgr_up}}, {O{}, O{0}}, true},
      {"Alt with an access letter opens that title",
       {{alt_down}, {with_alt(SDL_KEYDOWN, SDLK_v)}, {alt_up}},
       {O{}, O{2}, O{}},
       true},
      {"Alt and a key no title has", {{alt_down}, {with_alt(SDL_KEYDOWN, SDLK_x)}, {alt_up}}, {O{}, O{}, O{}}, true},
      {"Alt and a click", {{alt_down}, {click}, {alt_up}}, {O{}, O{}, O{}}, true},
      {"Alt+Tab", {{alt_down, with_alt(SDL_KEYDOWN, SDLK_TAB)}, {alt_up}}, {O{}, O{}}, true},
      {"F10 alone", {{{SDL_KEYDOWN, SDLK_F10}}}, {O{0}}, true},
      {"no Alt", {{{SDL_KEYDOWN, SDLK_a}}, {{SDL_KEYUP, SDLK_a}}}, {O{}, O{}}, false},
  };
  for (const Case& c : cases) {
    const Frames run = run_frames(c.frames);
    EXPECT_EQ(run.opened, c.opened) << c.name;
    EXPECT_EQ(run.cues, c.cues) << c.name;
  }
}

TEST(MenubarAlt, NothingOpensWhileAMenuOrAnEditBoxHasTheKeys) {
  const Frames run = run_frames({{alt_down}, {alt_up}}, false);
  EXPECT_EQ(run.opened, (std::vector<std::optional<std::size_t>>{std::nullopt, std::nullopt}));
  EXPECT_FALSE(run.cues);
  // A tap begun while blocked doesn't end as one once the keys are free again.
  MenubarAlt state;
  const std::vector<std::string> titles{"t"};
  MenubarKeys held;
  // Alt goes down while the keys belong to something else. The next step sees it no longer held,
  // which looks just like the end of a tap, but the blocked press must not have been remembered as
  // a beginning.
  held.alt_held = held.alt_pressed = true;
  (void)step_menubar_alt(state, held, titles, false);
  EXPECT_FALSE(step_menubar_alt(state, MenubarKeys{}, titles, true).open);
}

TEST(MenubarAlt, TheAltKeyItselfIsNoOtherKey) {
  FrameInput in;
  window::internal::add_event(in, sdl(alt_down));
  MenubarKeys keys = menubar_alt_keys(in);
  EXPECT_TRUE(keys.alt_held);
  EXPECT_TRUE(keys.alt_pressed);
  EXPECT_FALSE(keys.other_key);
  // No next_frame() comes between, so the Alt press and the Shift press fall into the same frame;
  // the second must still be noticed.
  window::internal::add_event(in, sdl(with_alt(SDL_KEYDOWN, SDLK_LSHIFT)));
  EXPECT_TRUE(menubar_alt_keys(in).other_key) << "Alt+Shift is no lone Alt";
}

}  // namespace
