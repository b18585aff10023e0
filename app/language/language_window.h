#pragma once
// The language chooser's state while it is open, and what the App does with its answer: the
// chosen language stored in the settings and made current at once. UI thread.
#include <optional>
#include <string>

namespace app {

struct App;

struct LanguageWindow {
  std::string search;                   // the search box
  std::optional<std::string> selected;  // a code of the UI language table; none: the system's language
  float first_row = 0;                  // scroll position in rows
  bool ask_mode = false;                // opened by itself at the first start
  bool focus_done = false;              // the search box has had the keyboard focus once
};

// The state the chooser opens with: at the first start (`language_asked` false) in ask mode with
// the system's language preselected ("en" when it has no table row), else with the stored
// language's row (none when no known language is stored).
[[nodiscard]] LanguageWindow new_language_window(const App& app);

// Stores `code` (none: follow the system's language) as the UI language, marks the question asked
// and switches the UI language at once.
void set_ui_language(App& app, const std::optional<std::string>& code);

// The chooser ended: OK with its row, or nothing for every other ending. Closes the window state.
// Accepting the preselected system language at the first start stores none, so the program keeps
// following the system. Any other ending only marks the first-start question as asked.
void answer_language_window(App& app, const std::optional<std::optional<std::string>>& chosen);

}  // namespace app
