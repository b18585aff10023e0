#pragma once
// Every dialog window of the program: its id, its English title, the size its body is laid out for
// whether its caption offers Minimise and whether it opens by itself. One table, so that a reader finds a dialog's window here
// and the runner sizes every dialog alike.
#include <optional>
#include <span>
#include <string_view>

namespace dialog {

struct DialogKind {
  std::string_view id;     // "find"; a prefix ending in '-' ("confirm-") stands for every id it begins
  std::string_view title;  // English; "" where the opener gives it (the notice's, a question's)
  std::string_view other_title;  // the second title some dialogs take by their opener's state, else ""
  float width = 0;         // points; 0 where the opener measures it
  float height = 0;        // points; the fixed part where the body adds a measured height
  bool grows = false;      // the opener adds a height measured from its content
  bool minimise = false;   // the caption offers Minimise beside Close
  // Opened by the program, not by the user's action (a download's end, a limit, a countdown): the
  // window is shown without taking the keyboard from the window being typed in.
  bool opens_by_itself = false;
  // Opened by itself, yet shown over the window being used: a countdown that must be seen in time.
  // The others opened by themselves go under that window.
  bool shown_on_top = false;
};

[[nodiscard]] std::span<const DialogKind> dialog_kinds();
// The kind of a dialog id: an exact id first, else the longest prefix entry it begins with.
[[nodiscard]] std::optional<DialogKind> dialog_kind(std::string_view id);

}  // namespace dialog
