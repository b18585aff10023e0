#pragma once
// downloads.json in the data folder: loading with recovery, encoding and writing with rotating
// backups. Beside it: `.bak` (the content before the latest save), `.1.bak` (refreshed at most
// every 600 s), `.2.bak` (the `.1.bak` before that) and `.corrupt-<seconds>.bak` (a file that did
// not parse at start; `.corrupt-<seconds>-2.bak` and on for the next ones of the same second, none
// written over). A file that could not be read at start is never overwritten in this run.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/io_error.h"
#include "store/list_json.h"
#include "store/list_records.h"

namespace safe_save {
class SaveFileOps;
}

namespace store {

// Why a save did not happen. `text()` is what the window shows in its save-failure message.
struct SaveError {
  enum class Kind : std::uint8_t { unreadable_at_start, io };
  Kind kind = Kind::io;
  IoError io{};
  [[nodiscard]] std::string text() const;
  bool operator==(const SaveError&) const = default;
};

inline constexpr std::string_view kUnreadableAtStart =
    "the download list could not be read at start; not overwriting it";

// What the load did with a list file that did not read as a list: where it now lies (empty when
// it could not be moved, and then it is never written over) and the name of the backup read in its
// place (empty: no backup read, the list starts without its downloads).
struct ListRecovery {
  std::filesystem::path set_aside;
  std::string backup;
};

struct LoadedList {
  std::vector<Item> items;
  settings::Settings settings{};
  std::vector<Queue> queues;
  std::optional<Layout> columns;
  std::uint64_t next_id = 1;
  std::optional<ListRecovery> recovery;  // none: the file read as it was, or there was none
};

// One row of the list as the saver sees it; transient rows are left out of the file.
struct RowRef {
  const Item* item = nullptr;
  bool transient = false;
};

// The data folder joined with "downloads.json"; none without a data folder. Any thread.
[[nodiscard]] std::optional<std::filesystem::path> downloads_path();
// "downloads.json" with its extension replaced: `with_extension(p, "json.1.bak")`.
[[nodiscard]] std::filesystem::path backup_path(const std::filesystem::path& path, std::string_view extension);

// Never fails; the worst case is the defaults. Sets aside a file that does not parse and marks a
// file that cannot be read (for another reason than not being there) as unreadable. Blocking.
[[nodiscard]] LoadedList load_downloads();
[[nodiscard]] LoadedList load_downloads_from(const std::optional<std::filesystem::path>& path);
// The first of `.bak`, `.1.bak`, `.2.bak` that reads and parses.
[[nodiscard]] std::optional<ListFile> load_backups(const std::filesystem::path& path);
// The settings of the first of the file and its three backups that parses; touches nothing.
[[nodiscard]] std::optional<settings::Settings> read_saved_settings();
[[nodiscard]] std::optional<settings::Settings> read_saved_settings_from(const std::filesystem::path& path);
// The same, quickly for a long list file: its settings come after its items, so they are read
// from the file's end alone (the members from `"settings"` to the end of the file, which must read
// as the rest of the list's object) when that holds them; otherwise as read_saved_settings_from
// gives them. A damaged file can give the settings the load will not keep (its backup's): a hint
// for what must start before the load is done, to be checked against the loaded list.
[[nodiscard]] std::optional<settings::Settings> read_start_settings(const std::filesystem::path& path);

// Process-wide set of paths unreadable at start; nothing leaves it.
void mark_unreadable(const std::filesystem::path& path);
[[nodiscard]] bool is_unreadable(const std::filesystem::path& path);

// The file's text with the secrets sealed and transient rows left out; refused for a path that
// was unreadable at start. Runs on the caller's (UI) thread; no disk access but the sealing key.
[[nodiscard]] std::expected<std::string, SaveError> encode_store(const std::filesystem::path& path,
                                                                 std::uint64_t next_id, std::span<const RowRef> rows,
                                                                 const std::optional<Layout>& columns,
                                                                 const settings::Settings& settings,
                                                                 const std::vector<Queue>& queues);
// The same in two halves: a copy of the rows that are saved (cheap next to the encoding), and the
// encoding of such a copy, which may run on another thread.
[[nodiscard]] ListFile list_copy(std::uint64_t next_id, std::span<const RowRef> rows,
                                 const std::optional<Layout>& columns, const settings::Settings& settings,
                                 const std::vector<Queue>& queues);
[[nodiscard]] std::expected<std::string, SaveError> encode_store(const std::filesystem::path& path, ListFile list);
// The same with the items given apart (those of `head` are not written).
[[nodiscard]] std::expected<std::string, SaveError> encode_store(const std::filesystem::path& path, ListFile head,
                                                                 std::span<const Item* const> items);

// Refreshes the backups from the current file when it parses, then replaces the file through the
// safe-save routine (0600 file, 0700 folders). Blocking; one writer at a time.
[[nodiscard]] std::expected<void, SaveError> write_downloads(const std::filesystem::path& path, std::string_view text);
// The same through given file operations (tests stage full disks and read-only folders with it).
[[nodiscard]] std::expected<void, SaveError> write_downloads(const std::filesystem::path& path, std::string_view text,
                                                             safe_save::SaveFileOps& ops);

// Encodes (secrets sealed) and writes the list as write_downloads does, its text streamed into the
// file as it is made: everything but the items from `head`, the items read one at a time from
// `item_at` (a null one is left out). Refused for a path that was unreadable at start. Blocking.
[[nodiscard]] std::expected<void, SaveError> save_list(const std::filesystem::path& path, ListFile head,
                                                       std::size_t count, const ItemAt& item_at);
[[nodiscard]] std::expected<void, SaveError> save_list(const std::filesystem::path& path, ListFile head,
                                                       std::size_t count, const ItemAt& item_at,
                                                       safe_save::SaveFileOps& ops);

// The same with the items' texts made apart (see stream_list_texts).
[[nodiscard]] std::expected<void, SaveError> save_list_texts(const std::filesystem::path& path, ListFile head,
                                                             std::size_t count, const AppendItemText& append);
[[nodiscard]] std::expected<void, SaveError> save_list_texts(const std::filesystem::path& path, ListFile head,
                                                             std::size_t count, const AppendItemText& append,
                                                             safe_save::SaveFileOps& ops);

// Encode and write on the calling thread, the text streamed; success without a data folder.
[[nodiscard]] std::expected<void, SaveError> save_now(std::uint64_t next_id, std::span<const RowRef> rows,
                                                      const std::optional<Layout>& columns,
                                                      const settings::Settings& settings,
                                                      const std::vector<Queue>& queues);

// The repairs and upgrades applied while loading (public for tests): running downloads stop,
// unfinished ones take their progress from their state files, or are complete when their whole
// file is in place without part or state file; older versions are upgraded and the settings'
// browser and file-type lists are completed.
void repair_items(std::vector<Item>& items);
// A download's place in the list must be a full path through no ".." (and with no NUL):
// one that is not (or none, for a download of the engine's) is kept in the list with its place
// cleared, marked failed with kNoPlaceForTheFile and the path, and logged; it is saved nowhere
// until added again. A NUL in a download's name becomes "_". Applied while loading.
inline constexpr std::string_view kNoPlaceForTheFile = "the download list gave this download no usable place for its file; add it again to choose one";
void check_item_paths(std::vector<Item>& items);
// The length of an engine download's own file (not a video's, gallery's or torrent's) when it is
// in place with neither part nor state file beside it: finished, whatever the list says. Blocking.
[[nodiscard]] std::optional<std::uint64_t> own_file_length(const Item& item);
// A repeated id would make an action on one download act on both: each repeat after the first
// takes a new id (logged), and `next_id` is moved past every id in use.
void renumber_repeated_ids(ListFile& list);
void upgrade_list(ListFile& list);

}  // namespace store
