#pragma once
// What the main window's chrome shows of the whole list, gathered in one pass: the toolbar's
// enabled buttons, the categories' counts, the running downloads' speeds for the status text and
// the launcher's progress. The window keeps them from frame to frame and hands them to the frame
// being drawn (`App::frame_facts`), gathering a long list's pass a slice at a time; called outside
// a frame, each reader gathers them itself. UI thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace app {

struct App;
struct ListEntry;

// What the list's order and column filters depend on, folded over the entries: `order` of what
// changes when a download is added, renamed, moved or finished (id, status, name, description,
// torrent or not, category), `live` of what changes while one runs (bytes, size, speed).
struct OrderPrints {
  std::uint64_t order = 0, live = 0;
  void add(const ListEntry& entry, bool live_too);
  // The same with the hash of the entry's name already made (std::hash of its view).
  void add(const ListEntry& entry, bool live_too, std::size_t name_hash);
};

struct ListFacts {
  std::size_t count = 0;     // downloads in the list
  std::size_t finished = 0;  // complete ones
  std::size_t selected = 0;  // the selection's ids that are downloads of the list
  // Of the selected downloads: one can be resumed, one runs, one is idle (has no job, or waits for
  // its turn at a connection).
  bool selected_resumable = false, selected_running = false, selected_idle = false;
  std::vector<double> speeds;  // of the running downloads, in list order
  // The running downloads of known size: their sizes and their bytes done (each at most its size).
  std::uint64_t sized_total = 0, sized_done = 0;
  // The rows as the list shows them (id, name, size, bytes, status, running or not) folded into
  // one number, which changes when any of them changes.
  std::uint64_t rows_print = 0;
  OrderPrints order{};  // both parts
  [[nodiscard]] bool any_running() const { return !speeds.empty(); }
};

// The pass that gathers them, in one go or a slice at a time: `take` goes on from where the last
// call stopped. A pass whose list changed its rows meanwhile (added, removed) is begun again by its
// owner; entries that change between slices are taken as they were when reached.
class FactsPass {
 public:
  explicit FactsPass(const App& app);
  // Takes the entries up to `until` (at most the list's end); true once the list's end is reached.
  bool take(const App& app, std::size_t until);
  [[nodiscard]] std::size_t taken() const { return next_; }
  // The facts gathered, once `take` reached the end.
  [[nodiscard]] ListFacts finish();

 private:
  ListFacts facts_{};
  std::uint64_t rows_ = 0;  // the fold of the rows as drawn
  std::size_t next_ = 0;
};

// Whether the toolbar's Resume acts on `entry`: a download that does not run and is waiting,
// stopped, failed, or a finished gallery (which looks for new files).
[[nodiscard]] bool resumable(const ListEntry& entry);

[[nodiscard]] ListFacts list_facts(const App& app);
// The order prints alone (`live` only with `live_too`), or those of the frame's facts.
[[nodiscard]] OrderPrints order_prints(const App& app, bool live_too);
// The facts of the frame being drawn when the window gathered them, else `scratch` filled now.
[[nodiscard]] const ListFacts& current_list_facts(const App& app, ListFacts& scratch);

}  // namespace app
