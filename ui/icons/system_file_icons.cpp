/*
 * Finds the desktop's icons for kinds of file without making the painting code wait. The first
 * query for a kind and size records Pending and queues a job; a single worker thread does the
 * look-up outside the lock, stores the answer and wakes the UI so it can ask again. Meanwhile a
 * query gets the nearest size already found. All shared state sits in one FileIconCache under its
 * lock.
 */
#include "ui/icons/system_file_icons.h"

#include <pthread.h>

#include <system_error>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#include "ui/icons/desktop_icon_theme.h"
#include "ui/icons/file_types.h"
#include "ui/icons/icon_folder.h"
#include "ui/window/window_shell.h"

namespace fileicons {
namespace {

struct Pending {};
// A remembered miss, so that a kind without an icon is not looked up at every query.
struct NoIcon {};
using FileIconState = std::variant<Pending, SystemIcon, NoIcon>;
using Key = std::pair<FileKind, std::uint32_t>;

struct FileIconCache {
  std::mutex lock;
  // Signals both a new job and a finished one, to worker and waiters alike, hence notify_all
  // throughout.
  std::condition_variable changed;
  std::map<Key, FileIconState> entries;
  // A job stays at the front while it is worked on, so an empty queue means that nothing is
  // running either.
  std::deque<Key> jobs;
  bool worker_started = false;
  bool worker_failed = false;  // no thread could be made: every key answers none
};

FileIconCache& cache() {
  // Lives to the end of the process with its worker, which never stops.
  static FileIconCache* const c = new FileIconCache;
  return *c;
}

void worker_loop(FileIconCache& c) {
  pthread_setname_np(pthread_self(), "file icons");
  for (;;) {
    Key job;
    {
      std::unique_lock hold(c.lock);
      c.changed.wait(hold, [&] { return !c.jobs.empty(); });
      // Copied, not popped: popping here would let the waiting functions return in the middle of a
      // look-up.
      job = c.jobs.front();
    }
    std::optional<SystemIcon> found;
    // An exception leaving the thread would end the process.
    try {
      found = fetch_system_icon(job.first, job.second);
    } catch (...) {
      found.reset();  // a failed look-up shows the built-in picture
    }
    {
      std::scoped_lock hold(c.lock);
      // The answer is stored and the job removed under one hold of the lock, so whoever sees the
      // queue empty also sees the answer.
      c.entries[job] = found ? FileIconState(std::move(*found)) : FileIconState(NoIcon{});
      c.jobs.pop_front();
    }
    c.changed.notify_all();
    window::wake_ui();
  }
}

themeicons::Bytes read_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto length = std::filesystem::file_size(path, ec);
  if (ec || length == 0 || length > themeicons::kMaxIconFile) return nullptr;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A failed open shows up here, as the fail bit set without end of file.
  if (!in.eof() && in.fail()) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

bool system_icons_off() {
  const char* v = std::getenv("VORQ_SYSTEM_ICONS");
  return v && std::string_view(v) == "0";
}

}  // namespace

std::optional<SystemIcon> fetch_system_icon(const FileKind& kind, std::uint32_t pixels) {
  if (system_icons_off()) return std::nullopt;
  // Read by the first call that gets here and kept for the run.
  static const std::string theme = desktop_icon_theme_name();
  const auto file = find_theme_icon(theme, icon_names(kind), pixels);
  if (!file) return std::nullopt;
  auto bytes = read_file(*file);
  if (!bytes) return std::nullopt;
  return SystemIcon{"bytes://vorq/file-icon/system/" + kind.text() + "/" + std::to_string(pixels) + "/" +
                        file->filename().string(),
                    std::move(bytes)};
}

std::optional<SystemIcon> query_system_icon(const FileKind& kind, std::uint32_t pixels) {
  FileIconCache& c = cache();
  std::scoped_lock hold(c.lock);
  Key key{kind, pixels};
  auto it = c.entries.find(key);
  if (it == c.entries.end()) {
    if (!c.worker_started) {
      // Set before the attempt, so a thread that could not be made is not tried again.
      c.worker_started = true;
      try {
        std::thread(worker_loop, std::ref(c)).detach();
      } catch (const std::system_error&) {
        c.worker_failed = true;
      }
    }
    if (c.worker_failed) {
      // Shown as the built-in picture for the run rather than waiting for a worker that never comes.
      c.entries.emplace(std::move(key), NoIcon{});
      return std::nullopt;
    }
    // Entered together with the job: a second query for this key finds Pending and queues nothing.
    c.entries.emplace(key, Pending{});
    c.jobs.push_back(std::move(key));
    c.changed.notify_all();
  } else if (const auto* found = std::get_if<SystemIcon>(&it->second)) {
    return *found;
  } else if (std::holds_alternative<NoIcon>(it->second)) {
    return std::nullopt;
  }
  // Pending: the nearest size of this kind already found.
  const SystemIcon* nearest = nullptr;
  std::uint32_t best = 0;
  for (const auto& [k, state] : c.entries) {
    if (!(k.first == kind)) continue;
    const auto* found = std::get_if<SystemIcon>(&state);
    if (!found) continue;
    // Takes the smaller from the larger, since the sizes are unsigned and would wrap.
    const std::uint32_t d = k.second > pixels ? k.second - pixels : pixels - k.second;
    // The map runs through a kind's sizes upwards and a tie keeps the first: with 16 and 32 found,
    // a query for 24 gets 16.
    if (!nearest || d < best) {
      nearest = found;
      best = d;
    }
  }
  return nearest ? std::optional<SystemIcon>(*nearest) : std::nullopt;
}

// Must not be called on the worker thread, whose own job would keep the queue from emptying.
// Without a worker no job is queued, so it returns at once.
void wait_for_system_icons() {
  FileIconCache& c = cache();
  std::unique_lock hold(c.lock);
  c.changed.wait(hold, [&] { return c.jobs.empty(); });
}

void forget_system_icons() {
  FileIconCache& c = cache();
  std::unique_lock hold(c.lock);
  // Waits first, as a look-up still running would put its answer back after the clear.
  c.changed.wait(hold, [&] { return c.jobs.empty(); });
  // Without a worker the entries are all NoIcon and stay, as nothing could look them up anew.
  if (!c.worker_failed) c.entries.clear();
}

}  // namespace fileicons
