#pragma once
// The note that a 7z or RAR archive needs 7-Zip: taken from the extraction queue into the App,
// described for the window that draws it each frame while it is open, and closed or acted on by
// what the user pressed. UI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace dialogs {

inline constexpr std::string_view kNeeds7zipId = "needs-7zip";
inline constexpr float kNeeds7zipWidth = 400;
inline constexpr float kNeeds7zipHeight = 118;
inline constexpr std::string_view kSevenZipSite = "https://www.7-zip.org/";

// What the window shows: its id, title and inner size, the two texts and the two buttons ("OK"
// the default). All texts translated; the archive's name isolated in the first text.
struct Needs7zipWindow {
  std::string_view id = kNeeds7zipId;
  std::string title;
  float width = kNeeds7zipWidth;
  float height = kNeeds7zipHeight;
  std::string message;
  std::string hint;
  std::string get_button;
  std::string ok_button;
};

// One frame's input to the note.
struct Needs7zipInput {
  enum class Focus : std::uint8_t { none, get, ok };
  bool get_clicked = false;
  bool ok_clicked = false;
  bool enter = false;
  bool escape = false;
  bool modifier_held = false;  // Ctrl, Shift, Alt or Super while Enter was pressed
  Focus focus = Focus::none;
};
struct Needs7zipDecision {
  bool open_site = false;
  bool close = false;
  bool operator==(const Needs7zipDecision&) const = default;
};

// "Get 7-Zip" (clicked, or Enter on it) opens the site; "OK" (clicked, or Enter on it), Escape
// or a bare Enter closes the note. Both can happen in one frame.
[[nodiscard]] Needs7zipDecision decide_needs_7zip(const Needs7zipInput& input);

// Opens the note when the extraction queue has one waiting; a newer one replaces an open one.
void take_needs_7zip(app::App& app);
// The note's window while it is open.
[[nodiscard]] std::optional<Needs7zipWindow> show_needs_7zip(const app::App& app);
// Acts on one frame's input: opens the 7-Zip site in the browser (not in the off-screen test
// mode) and closes the note. Returns what was decided.
Needs7zipDecision answer_needs_7zip(app::App& app, const Needs7zipInput& input);

}  // namespace dialogs
