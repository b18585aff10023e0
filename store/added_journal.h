#pragma once
// Downloads handed over since the list was last saved, kept on disk until a save holds them. A
// sender that waits for the verdict hears "ok" once its downloads are in such a file, so the list
// itself need not be written for every hand-off: beside downloads.json, batch files
// "downloads.added-<n>.json" (0600), one batch per line: the new rows and the queues they joined.
// The batches between two list copies go into one file, each appended and flushed (the file's
// first with its folder); taking a copy closes the file. A save of a list copy taken after file n
// was closed removes the files up to n; loading adds back the rows of the batches still there that
// the list does not hold.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/io_error.h"
#include "store/list_records.h"

namespace store {

struct AddedBatch {
  std::vector<Item> items{};
  // Queue name and the ids of `items` that joined it, in queue order.
  std::vector<std::pair<std::string, std::vector<std::uint64_t>>> queues{};
};

// Writes the batch beside `list_path` and flushes it; the number of the file that holds it on
// success. Blocking.
[[nodiscard]] std::expected<std::uint64_t, IoError> write_added_batch(const std::filesystem::path& list_path,
                                                                      const AddedBatch& batch);
// The same for rows held elsewhere: the batch of `items` (read, not copied) and `queues`.
using QueuePlaces = std::vector<std::pair<std::string, std::vector<std::uint64_t>>>;
[[nodiscard]] std::expected<std::uint64_t, IoError> write_added_batch(const std::filesystem::path& list_path,
                                                                      std::span<const Item* const> items,
                                                                      const QueuePlaces& queues);
// The number of the newest batch file written beside `list_path` or read back from there (0:
// none), which is closed: a list copy taken now holds every batch in the files up to it, and later
// batches go to a new file.
[[nodiscard]] std::uint64_t newest_added_batch(const std::filesystem::path& list_path);
// Removes the batch files numbered up to `newest`, after a save of a copy that holds them.
void remove_added_batches(const std::filesystem::path& list_path, std::uint64_t newest);
// The rows of the batch files beside `list_path` that `list` does not hold (by id) appended, and
// their queue places restored; `next_id` moves past them. A file with text that does not read as
// a batch (cut short by a crash, damaged since) gives the batches that read and is set aside as
// "<name>.damaged", with a warning in the log, so that no save removes it. Later batches are
// numbered after the highest found.
void add_back_batches(const std::filesystem::path& list_path, ListFile& list);

}  // namespace store
