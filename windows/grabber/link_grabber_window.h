#pragma once
// The link grabber window ("grabber"): where the links came from, the list of packages and links,
// "Hide web pages" with the count of what is chosen, Check all and Uncheck all, the editor of the
// selected package (name, archive password, folder with its picker, extraction), and Add to queue,
// Start and Cancel. UI thread, inside a frame.
#include <cstdint>
#include <vector>

#include "app/app.h"
#include "feeds/grabber/grabber_state.h"
#include "ui/dialog/dialog_runner.h"

namespace grabber {

enum class BodyResult : std::uint8_t { nothing, add_to_queue, start, cancel };

// One frame of the body at the pane's content corner.
BodyResult grabber_body(dialog::BodyContext& b, GrabberState& state);

struct GrabberOutcome {
  enum class Kind : std::uint8_t { nothing, close, add };
  Kind kind = Kind::nothing;
  bool start = false;
  std::vector<ChosenPackage> packages{};
};

// Shows the window for one frame while the App's grabber is open.
GrabberOutcome open_link_grabber(app::App& app);

// The main window's dialog pass: runs App::grabber; closing drops it, adding hands the chosen
// packages to the list and drops it.
void run_link_grabber(app::App& app);

}  // namespace grabber
