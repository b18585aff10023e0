#pragma once
// The "list saver" thread: the UI thread hands over a copy of the list (or a text); the saver
// encodes and writes it, so a save never holds the UI thread for longer than the copy. Only the
// newest hand-over waits, so however many come during a slow write, one more write follows with
// the latest list. The thread lives as long as the process.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "store/store_file.h"

namespace store {

class SaveSlot;

using SaveResult = std::expected<void, SaveError>;
// What the saver calls for each text; write_downloads outside tests.
using ListWriter = std::function<SaveResult(const std::filesystem::path&, const std::string&)>;

// Starts the saver on the slot it returns. When no thread can be started, the slot stays without
// a saver: hand-overs wait there and wait_saver_idle returns at once, so shutdown never hangs.
[[nodiscard]] std::shared_ptr<SaveSlot> start_saver(ListWriter writer = {});

// Copies the saved rows on the calling (UI) thread and hands the copy over; returns at once. A
// list unreadable at start is refused here; other encoding failures come back as the write's
// result. Success without a data folder.
[[nodiscard]] SaveResult request_save(SaveSlot& slot, std::uint64_t next_id, std::span<const RowRef> rows,
                                      const std::optional<Layout>& columns, const settings::Settings& settings,
                                      const std::vector<Queue>& queues);
// The rows of the list as the caller holds them now, read one at a time: a slice of a copy reads
// only the rows it copies.
struct RowSource {
  std::size_t count = 0;
  std::function<RowRef(std::size_t)> at;
};
// The same copy taken in slices, so that a long list's copy never holds the calling step: each
// call copies rows for about `budget` and the call that reaches the end hands the copy over
// (true; false while rows are left). The first call after a hand-over begins a new copy; rows
// added, removed or moved between calls are placed as they stand at the last call. Only the
// calling thread touches the copy under way.
[[nodiscard]] std::expected<bool, SaveError> copy_some(SaveSlot& slot, std::uint64_t next_id, const RowSource& rows,
                                                       const std::optional<Layout>& columns,
                                                       const settings::Settings& settings,
                                                       const std::vector<Queue>& queues,
                                                       std::chrono::nanoseconds budget);
[[nodiscard]] bool copy_under_way(const SaveSlot& slot);
// The copy's slices go to the saver as they are taken, which makes their rows' texts and lets the
// copies go: a long list's save never holds a second list. While this many copied rows wait for
// the saver, copy_some copies nothing more (and gives false): copy_waits says so.
inline constexpr std::size_t kRowsAhead = 4096;
[[nodiscard]] bool copy_waits(SaveSlot& slot);
// Whether the saver took a piece of a copy or wrote rows of a list since the last call: a copy
// that waits for a slow saver, or the write of a long list after its copy was handed over, still
// goes on. Calling thread of copy_some.
[[nodiscard]] bool saver_moved(SaveSlot& slot);
// `call` runs on the saver thread whenever a copy that waited so may go on (the caller's wake-up).
void on_room(SaveSlot& slot, std::function<void()> call);
// Forgets the copy under way (a save written meanwhile holds newer rows than its early slices).
void drop_copy(SaveSlot& slot);
// Hands an encoded text over, dropping a pending one the saver has not taken yet.
void hand_over(SaveSlot& slot, std::filesystem::path path, std::string text);

// The result of the latest write nobody has collected yet, once; nothing when there is none.
[[nodiscard]] std::optional<SaveResult> take_result(SaveSlot& slot);

// Hand-overs are numbered from 1 in their order; a write holds what every earlier one held.
struct NumberedResult {
  std::uint64_t number = 0;  // the hand-over written
  SaveResult result;
};
// The same result with the number of the hand-over it wrote.
[[nodiscard]] std::optional<NumberedResult> take_numbered_result(SaveSlot& slot);
// The number of the first hand-over whose copy begins after this call: the next one, or the one
// after it while a copy is under way (its early rows were copied before now). Calling thread of
// copy_some.
[[nodiscard]] std::uint64_t next_copy_number(SaveSlot& slot);

// Blocks until nothing is pending and the saver is not writing.
void wait_saver_idle(SaveSlot& slot);

// False when no saver thread could be started for the slot: its hand-overs would never be
// written, so the caller writes synchronously instead.
[[nodiscard]] bool has_saver(SaveSlot& slot);

// Which save results the window tells the user about: each new failure text once (in a message
// box titled kSaveFailedTitle); a success forgets the text, so a later failure shows again. The
// text is English; the window translates it. UI thread.
inline constexpr std::string_view kSaveFailedTitle = "Zaro Download";
class SaveFailureNotices {
 public:
  // "The download list could not be saved: {error}. Changes are kept while Zaro runs.", or
  // nothing when this result needs no message.
  [[nodiscard]] std::optional<std::string> message_for(const SaveResult& result);

 private:
  std::optional<std::string> shown_;
};

}  // namespace store
