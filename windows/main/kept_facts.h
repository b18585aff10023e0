#pragma once
// The list's facts as the main window reads them in its ticks and frames, kept from one to the
// next and gathered again only when the list may have changed since: an idle window's steps then
// cost the same at 100 downloads as at 100,000. Every change to a download is marked for saving
// (App::dirty, taken by a save, which notes App::last_save); a running download changes its bytes
// and speed without a mark, so while downloads run the facts are gathered again at every frame
// and tick. A long list's pass goes a slice at a time (`kSliceTime`, at least `kSliceRows` rows):
// the frame's cost does not grow with the list, and the facts kept are those of the last pass
// finished until the next one finishes; a shorter list is gathered whole at once. UI thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/list/list_facts.h"

namespace app {
struct App;
struct ListEntry;
}

namespace mainwin {

class KeptFacts {
 public:
  // Rows a slice takes at least (a list this long is gathered in one go), and the time a slice
  // works for beyond them.
  static constexpr std::size_t kSliceRows = 8192;
  static constexpr std::chrono::microseconds kSliceTime{4000};
  // While downloads run or a change waits for its save, a long list's next pass begins at most
  // this long after the last one began (a shorter list's pass, taken whole, at every call): the
  // frame that shows a pass's facts does not begin the next one at once.
  static constexpr std::chrono::milliseconds kLongPassEvery{200};

  KeptFacts() = default;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Slices of other lengths, and another clock for the passes' cadence (tests).
  KeptFacts(std::size_t slice_rows, std::chrono::microseconds slice_time, Clock clock)
      : slice_rows_(slice_rows), slice_time_(slice_time), clock_(std::move(clock)) {}

  // The facts of the list: a pass begun when it may have changed since the last one, or the next
  // slice of the pass under way.
  [[nodiscard]] const app::ListFacts& facts(const app::App& app);
  // The next slice of a pass under way, none begun; true when that finished the pass.
  bool go_on(const app::App& app);
  // The facts of the last pass finished (`facts` was called before).
  [[nodiscard]] const app::ListFacts& kept() const { return *facts_; }
  // Whether a pass is under way (its slices wait for the next frames or ticks).
  [[nodiscard]] bool passing() const { return pass_.has_value(); }

 private:
  // What says that the list is as it was when the facts were gathered.
  struct Seen {
    const app::ListEntry* entries = nullptr;
    std::size_t count = 0;
    std::uint64_t next_id = 0;
    std::chrono::steady_clock::time_point last_save{};
    bool operator==(const Seen&) const = default;
  };
  [[nodiscard]] static Seen seen(const app::App& app);
  // One slice of the pass under way; a pass over rows that were added or removed since it began
  // starts again.
  bool slice(const app::App& app);

  std::size_t slice_rows_ = kSliceRows;
  std::chrono::microseconds slice_time_ = kSliceTime;
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
  std::optional<app::ListFacts> facts_;
  Seen seen_{};
  std::vector<std::uint64_t> selection_{};
  std::optional<app::FactsPass> pass_;
  // When the last pass that took more than one slice began.
  std::optional<std::chrono::steady_clock::time_point> long_pass_begun_;
  std::chrono::steady_clock::time_point pass_begun_{};
  std::size_t pass_slices_ = 0;
  Seen pass_seen_{};
  std::vector<std::uint64_t> pass_selection_{};
  bool mixed_ = false;  // the pass saw the selection or a save change under it
};

}  // namespace mainwin
