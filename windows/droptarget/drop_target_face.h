#pragma once
// The drop target's content, drawn in every frame of its own window: the face (the window colour
// with its edge, or the hot highlight with the accent edge while a drag that carries links is over
// it), the program's icon in a 40-point square at its centre, the tooltip (not while its menu is
// open), and the pointer: a drag
// with the primary button moves the window, a double click asks for the main window, a secondary
// click for its menu (the window takes the focus first, as a menu's owner must hold it). What happened waits in the link for the opener's next frame. UI thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>
#include <memory>

#include "ui/menu/menu_row.h"
#include "ui/window/window_shell.h"
#include "windows/droptarget/drop_target_event.h"

namespace droptarget {

// Shared by the opener (in the main window's frame) and the window's body.
struct FaceLink {
  std::uint64_t window = 0;  // the shell's id of the window
  bool hover = false;        // set by the opener from the drag's state
  PointF position;           // the outer top left corner, in points: the body keeps it true
  DropTargetEvents events;   // the body's, taken by the opener
  // Since when the pointer rests on the window with no button held (its tooltip's clock).
  std::optional<std::chrono::steady_clock::time_point> resting_since;
  // The command chosen in the window's menu, for the opener to perform.
  std::optional<std::uint64_t> chosen;
  // Set by the opener: the body opens the menu there (points from the window's top left corner).
  std::optional<PointF> open_menu_at;
};

// The rows of the drop target's menu, translated; each row's value its command (app::ActionKind).
[[nodiscard]] std::vector<chrome::MenuRow> drop_target_menu_rows();

// The body of the drop target's window.
[[nodiscard]] std::unique_ptr<window::AppFrame> make_face_body(std::shared_ptr<FaceLink> link);

}  // namespace droptarget
