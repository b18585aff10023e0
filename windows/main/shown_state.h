#pragma once
// What the main window shows of the App, folded into one number: a step that leaves it unchanged
// (the App's step every few seconds while nothing happens) needs no frame.
#include <cstdint>

namespace app {
struct App;
struct ListFacts;
}  // namespace app

namespace mainwin {

// The list's rows as drawn (name, size, bytes, status: the facts' fold) and whether each window
// slot is filled.
[[nodiscard]] std::uint64_t shown_state(const app::App& app, const app::ListFacts& facts);
// The same with the list's facts gathered now.
[[nodiscard]] std::uint64_t shown_state(const app::App& app);

}  // namespace mainwin
