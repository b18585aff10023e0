#pragma once
// Performing one command. The main window performs at most one per frame: the menu bar, the
// toolbar, the empty-list notice, a context menu and the keys each choose one in that order (a
// later choice replaces an earlier one) and the one left is performed after the window is drawn.
// UI thread only.

#include <cstdint>
#include <optional>

#include "app/actions/action.h"
#include "app/actions/action_window.h"

namespace app {

struct App;

// The download a command was given for: a right-clicked row or a hand-off's download. Without
// one the command applies to the selection.
struct ActionSubject {
  std::uint64_t id = 0;
};

// Logs "command {action}", works out the downloads it applies to (`subject` alone when it is not
// selected, else the selection) and performs it. Ids that name no download are skipped; a command
// that needs one download does nothing without one. Windows it opens are filled into their App
// slots and drawn from the next frame.
void run_action(App& app, const Action& action, std::optional<ActionSubject> subject, ActionWindow& window);

// This frame's choice of the main window's parts; each choose() replaces the one before.
class ChosenAction {
 public:
  void choose(Action action) { choice_ = Choice{std::move(action), std::nullopt}; }
  // A command of a row's context menu, for that row's download.
  void choose_for_row(Action action, std::uint64_t id) { choice_ = Choice{std::move(action), ActionSubject{id}}; }
  [[nodiscard]] bool chosen() const { return choice_.has_value(); }
  // Performs the choice, if any, and forgets it.
  void perform(App& app, ActionWindow& window);

 private:
  struct Choice {
    Action action;
    std::optional<ActionSubject> subject;
  };
  std::optional<Choice> choice_;
};

}  // namespace app
