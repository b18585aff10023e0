#pragma once
// What the main window's chrome shows of the whole list, gathered in one pass: the toolbar's
// enabled buttons, the categories' counts, the running downloads' speeds for the status text and
// the launcher's progress. The window gathers them once at the start of a frame
// (`App::frame_facts`); called outside a frame, each reader gathers them itself. UI thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

struct App;

struct ListFacts {
  std::size_t count = 0;     // downloads in the list
  std::size_t finished = 0;  // complete ones
  std::vector<double> speeds;  // of the running downloads, in list order
  // The running downloads of known size: their sizes and their bytes done (each at most its size).
  std::uint64_t sized_total = 0, sized_done = 0;
  [[nodiscard]] bool any_running() const { return !speeds.empty(); }
};

[[nodiscard]] ListFacts list_facts(const App& app);
// The facts of the frame being drawn when the window gathered them, else `scratch` filled now.
[[nodiscard]] const ListFacts& current_list_facts(const App& app, ListFacts& scratch);

}  // namespace app
