#include "store/store_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "settings/keychain.h"
#include "settings/secrets.h"
#include "core/log.h"
#include "engine/files/state.h"
#include "engine/files/state_load.h"
#include "ipc/capture_rules.h"
#include "ipc/data_folder.h"
#include "ipc/safe_save.h"
#include "store/added_journal.h"
#include "store/internal/folder_index.h"
#include "store/internal/read_file.h"
#include "store/internal/stored_text.h"
#include "store/list_json.h"

namespace fs = std::filesystem;

namespace store {
namespace {

constexpr auto kRotation = std::chrono::seconds(600);
// A folder of this many unfinished downloads is read whole at start rather than looked into for
// each of them.
constexpr std::size_t kFolderReadFrom = 32;

std::mutex g_unreadable_lock;
std::set<fs::path>& unreadable_set() {
  static std::set<fs::path> paths;
  return paths;
}

std::uint64_t seconds_since_1970() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

bool parses_as_list(std::string_view text) {
  const secrets::KeepStoredForm keep;
  return read_list_file(text).has_value();
}

// A list file as this process last wrote or read it whole: the same file, unchanged since, parses
// (it was encoded here, or loaded), so the backup step need not read it as a list again.
struct FileMark {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileMark&) const = default;
};
std::mutex g_marks_lock;
std::map<fs::path, FileMark>& known_lists() {
  static std::map<fs::path, FileMark> marks;
  return marks;
}

std::optional<FileMark> file_mark(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileMark{st.st_dev, st.st_ino, st.st_size,
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool known_list(const fs::path& path) {
  const auto mark = file_mark(path);
  if (!mark) return false;
  const std::lock_guard guard(g_marks_lock);
  const auto it = known_lists().find(path);
  return it != known_lists().end() && it->second == *mark;
}

void note_known(const fs::path& path, const std::optional<FileMark>& mark) {
  const std::lock_guard guard(g_marks_lock);
  if (mark)
    known_lists()[path] = *mark;
  else
    known_lists().erase(path);
}

LoadedList loaded_from(ListFile list) {
  renumber_repeated_ids(list);
  check_item_paths(list.items);
  repair_items(list.items);
  upgrade_list(list);
  return LoadedList{std::move(list.items), std::move(list.settings), std::move(list.queues), std::move(list.columns),
                    list.next_id == 0 ? 1 : list.next_id};
}

// Gives `from` a name of its own beside the list: "<stem>.corrupt-<seconds>.bak" for the first
// copy set aside in a second, "<stem>.corrupt-<seconds>-2.bak", "-3" and on for the next ones, so
// that no earlier copy is replaced. Where the file system cannot rename without replacing, the
// file gets a second link and loses the first; where it has no links either, a name nothing holds
// is taken by a plain rename (the instance lock keeps other starts out of the folder). The name,
// or the error that stopped it.
std::expected<fs::path, std::error_code> set_aside_as(const fs::path& path, const fs::path& from,
                                                      std::string_view stem) {
  constexpr int kNames = 100;
  const std::string seconds = std::to_string(seconds_since_1970());
  for (int n = 1; n <= kNames; ++n) {
    const std::string count = n == 1 ? std::string() : "-" + std::to_string(n);
    const fs::path aside = backup_path(path, std::string(stem) + ".corrupt-" + seconds + count + ".bak");
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EINVAL || errno == ENOSYS) {
      if (::link(from.c_str(), aside.c_str()) == 0) {
        (void)::unlink(from.c_str());
        return aside;
      }
      if (errno != EEXIST) {
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (errno == ENOENT && ::rename(from.c_str(), aside.c_str()) == 0) return aside;
      }
    }
    if (errno != EEXIST) return std::unexpected(std::error_code(errno, std::system_category()));
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

struct GoodBackup {
  ListFile list;
  const char* extension;
};

// The first backup that reads as a list. With `keep_damaged`, a damaged one passed over on the way
// (one with bytes in it) is set aside under a name of its own: the next saves refresh the backups
// from the list in use, and it may hold downloads no other copy has.
std::optional<GoodBackup> first_good_backup(const fs::path& path, bool keep_damaged) {
  for (const char* extension : {"json.bak", "json.1.bak", "json.2.bak"}) {
    const fs::path backup = backup_path(path, extension);
    auto bytes = detail::read_file(backup);
    if (!bytes) continue;
    auto list = read_list_file(*bytes);
    if (list) return GoodBackup{std::move(*list), extension};
    if (!keep_damaged || bytes->empty()) continue;
    const auto aside = set_aside_as(path, backup, extension);
    logging::get("zarodownload::store")
        .warn("the backup {} is damaged ({}); {}", backup.string(), list.error().text(),
              aside ? "setting it aside as " + aside->string() : "it could not be set aside: " + aside.error().message());
  }
  return std::nullopt;
}

LoadedList defaults() {
  LoadedList out;
  out.settings = settings::default_settings();
  return out;
}

// What a file copy reads at a time.
constexpr std::size_t kCopyPiece = std::size_t{1} << 20;

// A regular file opened for reading (a link followed), closed with the object.
class OpenFile {
 public:
  explicit OpenFile(const fs::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  [[nodiscard]] bool open() const { return fd_ >= 0; }
  // The next buffer.size() bytes, fewer at the file's end (none past it), or the read's error.
  std::expected<std::string_view, std::error_code> read(std::string& buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
      const ssize_t n = ::read(fd_, buffer.data() + filled, buffer.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(std::error_code(errno, std::system_category()));
      if (n == 0) break;
      filled += static_cast<std::size_t>(n);
    }
    return std::string_view(buffer.data(), filled);
  }

 private:
  int fd_ = -1;
};

// Copies the file at `from` to `to` through the save routine, a piece at a time; failures only
// logged.
void copy_quietly(safe_save::SaveFileOps& ops, const fs::path& to, const fs::path& from) {
  OpenFile source(from);
  if (!source.open()) return;
  const auto content = [&](const safe_save::PutBytes& put) -> std::error_code {
    std::string buffer(kCopyPiece, '\0');
    for (;;) {
      auto piece = source.read(buffer);
      if (!piece) return piece.error();
      if (piece->empty()) return {};
      if (auto failed = put(*piece)) return failed;
    }
  };
  if (auto r = safe_save::write_replacing(ops, {}, to, content); !r) {
    logging::get("zarodownload::store").warn("backup not written: {}", r.error().message);
  }
}

// Whether two files hold other bytes (or either cannot be read), read a piece at a time.
bool files_differ(const fs::path& one, const fs::path& other) {
  std::error_code ec;
  const auto size = fs::file_size(one, ec);
  if (ec || size != fs::file_size(other, ec) || ec) return true;
  OpenFile a(one), b(other);
  if (!a.open() || !b.open()) return true;
  std::string buffer_a(kCopyPiece, '\0'), buffer_b(kCopyPiece, '\0');
  for (;;) {
    const auto piece_a = a.read(buffer_a);
    const auto piece_b = b.read(buffer_b);
    if (!piece_a || !piece_b || *piece_a != *piece_b) return true;
    if (piece_a->empty()) return false;
  }
}

bool one_bak_needs_refresh(const fs::path& one, const fs::path& current) {
  std::error_code ec;
  const auto modified = fs::last_write_time(one, ec);
  if (ec) return true;
  const auto now = fs::file_time_type::clock::now();
  if (modified > now) return true;
  if (now - modified < kRotation) return false;
  return files_differ(one, current);
}

// Refreshes the backups from the current file when it parses: one known here unchanged is not
// read as a list again (a long list is never held twice for it).
void refresh_backups(const fs::path& path, safe_save::SaveFileOps& ops) {
  if (!known_list(path)) {
    auto current = detail::read_file(path);
    if (!current || !parses_as_list(*current)) return;
  }
  copy_quietly(ops, backup_path(path, "json.bak"), path);
  const fs::path one = backup_path(path, "json.1.bak");
  if (one_bak_needs_refresh(one, path)) {
    std::error_code ec;
    if (fs::exists(one, ec)) fs::rename(one, backup_path(path, "json.2.bak"), ec);
    copy_quietly(ops, one, path);
  }
}

// The list's file written through the save routine with its content given piece by piece, the
// backups refreshed first.
std::expected<void, SaveError> write_list(const fs::path& path, const safe_save::ContentWriter& content,
                                          safe_save::SaveFileOps& ops) {
  if (path.has_parent_path()) {
    if (auto made = ipc::create_private_folder(path.parent_path()); !made) {
      return std::unexpected(SaveError{SaveError::Kind::io, made.error()});
    }
  }
  // Only a current file that parses enters the backups, so a damaged one never replaces them.
  refresh_backups(path, ops);
  note_known(path, std::nullopt);
  if (auto written = safe_save::write_replacing(ops, {}, path, content); !written) {
    return std::unexpected(SaveError{SaveError::Kind::io, written.error()});
  }
  note_known(path, file_mark(path));
  secrets::shared_keychain()->prune_after_save();
  return {};
}

// The engine puts the finished file in place only once all its bytes are in (and checked), then
// removes the state file. A list older than that (a backup, or a save cut short) still calls the
// download unfinished, and starting it again would fetch it a second time under a new name.
bool finished_file_there(const Item& item) {
  const auto length = own_file_length(item);
  return item.size && length && *length == *item.size;
}

// Killed as it completed, before the list learnt its size: its file is in place with neither part
// nor state file, written after the download was added (an older file there is not its own). Its
// length then.
std::optional<std::uint64_t> finished_without_size(const Item& item) {
  if (item.size || !item.added) return std::nullopt;
  const auto length = own_file_length(item);
  if (!length) return std::nullopt;
  std::tm added{};
  std::istringstream in(*item.added);
  in.imbue(std::locale::classic());
  in >> std::get_time(&added, "%b %d %H:%M:%S %Y");
  if (in.fail()) return std::nullopt;
  added.tm_isdst = -1;
  const std::time_t added_at = std::mktime(&added);
  std::error_code ec;
  const auto written = fs::last_write_time(item.dest, ec);
  if (ec || added_at == -1) return std::nullopt;
  if (std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written)) < added_at) return std::nullopt;
  return length;
}

// Killed between those two steps: the file in place and its state file still beside it, with no
// part file. The state's size decides.
bool finished_beside_state(const Item& item, const state::ResumeState& saved) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(state::part_file_path(item.dest), ec))) return false;
  if (!fs::is_regular_file(fs::symlink_status(item.dest, ec))) return false;
  const auto length = fs::file_size(item.dest, ec);
  return !ec && length == saved.size;
}

}  // namespace

std::optional<std::uint64_t> own_file_length(const Item& item) {
  if (item.dest.empty() || item.video || item.gallery || item.torrent) return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(item.dest, ec))) return std::nullopt;
  const auto length = fs::file_size(item.dest, ec);
  if (ec) return std::nullopt;
  for (const fs::path& beside : {state::state_file_path(item.dest), state::part_file_path(item.dest)})
    if (fs::exists(fs::symlink_status(beside, ec))) return std::nullopt;
  return length;
}

std::string SaveError::text() const {
  return kind == Kind::unreadable_at_start ? std::string(kUnreadableAtStart) : io.message;
}

std::optional<fs::path> downloads_path() {
  auto folder = ipc::data_dir();
  if (!folder) return std::nullopt;
  return *folder / "downloads.json";
}

fs::path backup_path(const fs::path& path, std::string_view extension) {
  fs::path out = path;
  out.replace_extension(std::string(extension));
  return out;
}

void mark_unreadable(const fs::path& path) {
  const std::lock_guard lock(g_unreadable_lock);
  unreadable_set().insert(path);
}

bool is_unreadable(const fs::path& path) {
  const std::lock_guard lock(g_unreadable_lock);
  return unreadable_set().contains(path);
}

LoadedList load_downloads() { return load_downloads_from(downloads_path()); }

LoadedList load_downloads_from(const std::optional<fs::path>& path) {
  if (!path) return defaults();
  // What was handed over after the list's last save is added back to whichever list is read.
  const auto with_added = [&](ListFile list) {
    add_back_batches(*path, list);
    return loaded_from(std::move(list));
  };
  // Told to the user at start: the list they see is not the file they left.
  std::optional<ListRecovery> recovery;
  const auto told = [&](LoadedList loaded) {
    loaded.recovery = std::move(recovery);
    return loaded;
  };
  const auto set_aside = [&](const std::string& why) {
    recovery.emplace();
    const auto aside = set_aside_as(*path, *path, "json");
    if (!aside) {
      // Left in place, a later save would overwrite the only copy of the user's list.
      logging::get("zarodownload::store")
          .warn("{} is damaged ({}); could not set it aside: {}; it will not be overwritten", path->string(), why,
                aside.error().message());
      mark_unreadable(*path);
      return;
    }
    logging::get("zarodownload::store").warn("{} is damaged ({}); setting it aside as {}", path->string(), why, aside->string());
    recovery->set_aside = *aside;
  };
  const auto before = file_mark(*path);
  auto bytes = detail::read_file(*path);
  if (bytes) {
    auto list = read_list_file(*bytes);
    if (list) {
      if (before && file_mark(*path) == before) note_known(*path, before);
      return with_added(std::move(*list));
    }
    set_aside(list.error().text());
  } else if (detail::not_list_file_error(bytes.error())) {
    // A FIFO, a device, or more than any list: not read, and never written over.
    set_aside(bytes.error().message());
  } else if (bytes.error() != std::errc::no_such_file_or_directory) {
    logging::get("zarodownload::store").warn("cannot read {}: {}", path->string(), bytes.error().message());
    mark_unreadable(*path);
    recovery.emplace();
  }
  if (auto backup = first_good_backup(*path, true)) {
    if (recovery) recovery->backup = backup_path(*path, backup->extension).filename().string();
    return told(with_added(std::move(backup->list)));
  }
  ListFile fresh;
  fresh.settings = settings::default_settings();
  add_back_batches(*path, fresh);
  if (fresh.items.empty()) return told(defaults());
  return told(loaded_from(std::move(fresh)));
}

std::optional<ListFile> load_backups(const fs::path& path) {
  if (auto backup = first_good_backup(path, false)) return std::move(backup->list);
  return std::nullopt;
}

std::optional<settings::Settings> read_saved_settings() {
  auto path = downloads_path();
  if (!path) return std::nullopt;
  return read_saved_settings_from(*path);
}

std::optional<settings::Settings> read_saved_settings_from(const fs::path& path) {
  for (const char* extension : {"", "json.bak", "json.1.bak", "json.2.bak"}) {
    auto bytes = detail::read_file(*extension == '\0' ? path : backup_path(path, extension));
    if (!bytes) continue;
    if (auto s = read_settings_only(*bytes)) return std::move(*s);
  }
  return std::nullopt;
}

std::optional<settings::Settings> read_start_settings(const fs::path& path) {
  // Far more than the settings and queues of any list; a file no longer than this is read whole.
  constexpr std::size_t kEndRead = std::size_t{1} << 20;
  constexpr std::string_view kKey = "\"settings\"";
  constexpr std::size_t kTries = 8;
  if (auto tail = detail::read_file_tail(path, kEndRead); tail && !tail->whole) {
    const std::string_view text = tail->text;
    std::size_t at = text.size();
    for (std::size_t tries = 0; tries < kTries && at > 0; ++tries) {
      at = text.rfind(kKey, at - 1);
      if (at == std::string_view::npos || at == 0) break;
      // A member of the root object: after its opening brace or a comma, and what follows it reads
      // as the rest of that object.
      const std::size_t before = text.find_last_not_of(" \t\r\n", at - 1);
      if (before == std::string_view::npos || (text[before] != ',' && text[before] != '{')) continue;
      if (auto s = read_settings_only("{" + std::string(text.substr(at)))) return std::move(*s);
    }
  }
  return read_saved_settings_from(path);
}

void renumber_repeated_ids(ListFile& list) {
  std::uint64_t highest = 0;
  for (const Item& item : list.items) highest = std::max(highest, item.id);
  // An id at or below one in use would be handed out again by the next addition.
  if (highest != std::numeric_limits<std::uint64_t>::max() && list.next_id <= highest) list.next_id = highest + 1;
  // Repeated ids are rare: a sorted copy of them tells at once whether any is.
  std::vector<std::uint64_t> ids;
  ids.reserve(list.items.size());
  for (const Item& item : list.items) ids.push_back(item.id);
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) == ids.end()) return;
  std::set<std::uint64_t> seen;
  for (Item& item : list.items) {
    if (seen.insert(item.id).second) continue;
    const std::uint64_t repeated = item.id;
    item.id = list.next_id++;
    seen.insert(item.id);
    logging::get("zarodownload::store")
        .warn("the download list holds id {} more than once; \"{}\" is now download {}", repeated, item.file_name, item.id);
  }
}

namespace {

// What is wrong with a download's place in the list, if anything.
std::optional<std::string> place_problem(const Item& item) {
  const std::string& dest = item.dest.native();
  if (dest.find('\0') != std::string::npos) return "its path holds a NUL character";
  // A video, a gallery or a torrent may be given its place when it starts.
  if (dest.empty()) return item.video || item.gallery || item.torrent ? std::nullopt : std::optional<std::string>("it has no path");
  if (!item.dest.is_absolute()) return "its path is not a full path";
  // Its parts are looked at only when it holds two dots at all: most paths do not.
  if (dest.find("..") != std::string::npos)
    for (const fs::path& part : item.dest)
      if (part == "..") return "its path climbs out of a folder with \"..\"";
  return std::nullopt;
}

}  // namespace

void check_item_paths(std::vector<Item>& items) {
  const auto logger = logging::get("zarodownload::store");
  for (Item& item : items) {
    if (item.file_name.find('\0') != std::string::npos) {
      std::replace(item.file_name.begin(), item.file_name.end(), '\0', '_');
      logger.warn("download {}: its name in the list held a NUL character, now \"_\": {}", item.id, item.file_name);
    }
    const auto problem = place_problem(item);
    if (!problem) continue;
    std::string shown = item.dest.native();
    std::replace(shown.begin(), shown.end(), '\0', '_');
    shown = detail::valid_text(shown);
    logger.warn("download {}: the list gives no usable place for its file (\"{}\": {}); it is kept, with no file",
                item.id, shown, *problem);
    item.dest.clear();
    item.status = DownloadStatus::error;
    item.error = std::string(kNoPlaceForTheFile) + " (\"" + shown + "\": " + *problem + ")";
    item.failure.reset();
  }
}

void repair_items(std::vector<Item>& items) {
  // The folders most of the unfinished downloads share are read once, and a download with no file
  // of its own there is not looked for on the disk one file at a time (a long list's start).
  std::vector<const fs::path*> unfinished;
  for (const Item& item : items)
    if (item.status != DownloadStatus::complete) unfinished.push_back(&item.dest);
  const detail::FolderIndex folders(unfinished, kFolderReadFrom);
  // Its file, its state file or an older version's state file: without one there is nothing to
  // adopt, to resume from or to find finished.
  constexpr std::array<std::string_view, 3> kOwnFiles = {"", state::kStateSuffix, state::kLegacyStateSuffix};
  for (Item& item : items) {
    if (item.status == DownloadStatus::complete) continue;
    const bool was_running = item.status == DownloadStatus::downloading;
    if (was_running) item.status = DownloadStatus::stopped;
    if (!folders.may_hold(item.dest, kOwnFiles)) continue;
    if (!item.video && !item.dest.empty()) {
      if (!was_running) (void)state::adopt_legacy_files(item.dest);
      auto saved = state::load(state::state_file_path(item.dest));
      if (saved && saved->url.href() == item.url.href()) {
        if (finished_beside_state(item, *saved)) {
          // What is left of it is its state file: finished_file_there below takes the file.
          item.size = saved->size;
          std::error_code ec;
          fs::remove(state::state_file_path(item.dest), ec);
        } else if (!was_running) {
          item.downloaded = state::downloaded_bytes(*saved);
          item.size = saved->size;
          continue;
        }
      }
    }
    if (!item.size) item.size = finished_without_size(item);
    if (finished_file_there(item)) {
      logging::get("zarodownload::store")
          .info("download {}: {} is there complete; the list now says so", item.id, item.dest.string());
      item.status = DownloadStatus::complete;
      item.downloaded = *item.size;
      item.error.reset();
      item.failure.reset();
    }
  }
}

void upgrade_list(ListFile& list) {
  if (list.version < 2) {
    for (Queue& q : list.queues) {
      if (q.files_at_once == 1) q.files_at_once = 4;
    }
  }
  if (list.version < 3) list.settings.close_to_tray = false;
  settings::complete_browser_list(list.settings);
  if (auto upgraded = capture::upgrade_type_list(list.settings.auto_types)) list.settings.auto_types = *upgraded;
  if (list.next_id == 0) list.next_id = 1;
}

std::expected<std::string, SaveError> encode_store(const fs::path& path, std::uint64_t next_id,
                                                   std::span<const RowRef> rows, const std::optional<Layout>& columns,
                                                   const settings::Settings& settings,
                                                   const std::vector<Queue>& queues) {
  return encode_store(path, list_copy(next_id, rows, columns, settings, queues));
}

ListFile list_copy(std::uint64_t next_id, std::span<const RowRef> rows, const std::optional<Layout>& columns,
                   const settings::Settings& settings, const std::vector<Queue>& queues) {
  ListFile list;
  list.settings = settings;
  list.next_id = next_id;
  list.columns = columns;
  list.queues = queues;
  list.items.reserve(rows.size());
  for (const RowRef& row : rows) {
    if (!row.transient && row.item != nullptr) list.items.push_back(*row.item);
  }
  return list;
}

std::expected<std::string, SaveError> encode_store(const fs::path& path, ListFile list) {
  if (is_unreadable(path)) return std::unexpected(SaveError{SaveError::Kind::unreadable_at_start, {}});
  list.settings = settings::seal_secrets_for_save(list.settings);
  const secrets::KeepStoredForm keep;
  return write_list_file(list);
}

std::expected<std::string, SaveError> encode_store(const fs::path& path, ListFile head,
                                                   std::span<const Item* const> items) {
  if (is_unreadable(path)) return std::unexpected(SaveError{SaveError::Kind::unreadable_at_start, {}});
  head.settings = settings::seal_secrets_for_save(head.settings);
  const secrets::KeepStoredForm keep;
  return write_list_file(head, items);
}

std::expected<void, SaveError> write_downloads(const fs::path& path, std::string_view text) {
  safe_save::SystemFileOps ops;
  const auto began = std::chrono::steady_clock::now();
  auto written = write_downloads(path, text, ops);
  if (written)
    logging::get("zarodownload::store")
        .debug("list written: {} bytes in {:.1f} ms", text.size(),
               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
  return written;
}

std::expected<void, SaveError> write_downloads(const fs::path& path, std::string_view text,
                                               safe_save::SaveFileOps& ops) {
  return write_list(path, [text](const safe_save::PutBytes& put) { return put(text); }, ops);
}

std::expected<void, SaveError> save_list(const fs::path& path, ListFile head, std::size_t count, const ItemAt& item_at) {
  safe_save::SystemFileOps ops;
  return save_list(path, std::move(head), count, item_at, ops);
}

std::expected<void, SaveError> save_list(const fs::path& path, ListFile head, std::size_t count, const ItemAt& item_at,
                                         safe_save::SaveFileOps& ops) {
  return save_list_texts(
      path, std::move(head), count,
      [&item_at](std::size_t i, std::string& out) -> std::expected<bool, std::error_code> {
        const Item* item = item_at(i);
        if (item == nullptr) return false;
        append_item_text(out, *item);
        return true;
      },
      ops);
}

std::expected<void, SaveError> save_list_texts(const fs::path& path, ListFile head, std::size_t count,
                                               const AppendItemText& append) {
  safe_save::SystemFileOps ops;
  return save_list_texts(path, std::move(head), count, append, ops);
}

std::expected<void, SaveError> save_list_texts(const fs::path& path, ListFile head, std::size_t count,
                                               const AppendItemText& append, safe_save::SaveFileOps& ops) {
  if (is_unreadable(path)) return std::unexpected(SaveError{SaveError::Kind::unreadable_at_start, {}});
  head.settings = settings::seal_secrets_for_save(head.settings);
  const secrets::KeepStoredForm keep;
  const auto began = std::chrono::steady_clock::now();
  std::uint64_t bytes = 0;
  auto written = write_list(
      path,
      [&](const safe_save::PutBytes& put) {
        return stream_list_texts(head, count, append, [&](std::string_view piece) {
          bytes += piece.size();
          return put(piece);
        });
      },
      ops);
  if (written)
    logging::get("zarodownload::store")
        .debug("list written: {} bytes in {:.1f} ms", bytes,
               std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
  return written;
}

std::expected<void, SaveError> save_now(std::uint64_t next_id, std::span<const RowRef> rows,
                                        const std::optional<Layout>& columns, const settings::Settings& settings,
                                        const std::vector<Queue>& queues) {
  auto path = downloads_path();
  if (!path) return {};
  const std::uint64_t covered = newest_added_batch(*path);
  // Written from the rows as they stand: neither a copy of them nor their whole text is made.
  auto written = save_list(*path, list_copy(next_id, {}, columns, settings, queues), rows.size(),
                           [rows](std::size_t i) { return rows[i].transient ? nullptr : rows[i].item; });
  if (written) remove_added_batches(*path, covered);
  return written;
}

}  // namespace store
