/*
 * Loads, repairs and saves the store of feeds and rules, and holds the small operations on its
 * feed list. load_feeds always returns a usable store: the file's content, or an empty one when
 * the file is missing or can't be read. In the latter case the old file is moved aside first, and
 * can_save is cleared if that fails. save_feeds does not look at can_save, so that check lies with
 * its caller.
 */
#include "feeds/rss/feeds_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/ascii.h"
#include "core/log.h"
#include "core/unique_fd.h"
#include "core/url.h"
#include "ipc/data_folder.h"
#include "ipc/safe_save.h"

namespace rss {
namespace {

logging::Logger log() { return logging::get("zarodownload::rss"); }

inline constexpr std::size_t kMaxFileBytes = 256u << 20;

// The bytes, nothing for a missing file, or errno.
std::expected<std::optional<std::string>, int> read_whole(const std::filesystem::path& path) {
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    // A missing file is the normal first start, not an error, so load_feeds gives an empty store
    // without a warning.
    if (errno == ENOENT) return std::optional<std::string>();
    return std::unexpected(errno);
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before it delivered anything, so it is tried again.
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxFileBytes) return std::unexpected(EFBIG);
  }
  return std::optional<std::string>(std::move(bytes));
}

// Moves the file to the first free "<name>.bad", "<name>.bad-2", ...; never replaces anything.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& path) {
  for (int n = 1; n <= 100; ++n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".bad") : ".bad-" + std::to_string(n);
    // RENAME_NOREPLACE makes the test for a free name and the move one step. For "rss.json" the
    // names are "rss.json.bad", then "rss.json.bad-2", up to "rss.json.bad-100"; any error but a
    // taken name ends the search.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

LoadedFeeds defaults_instead(const std::filesystem::path& path, const std::string& reason) {
  LoadedFeeds loaded;
  if (auto aside = set_aside(path)) {
    loaded.warning = "rss: " + path.string() + " " + reason + "; it was moved to " + aside->string();
  } else {
    // The unreadable file is still in its place, and saving the empty store would destroy the
    // user's only copy.
    loaded.can_save = false;
    loaded.warning = "rss: " + path.string() + " " + reason + "; it could not be moved aside (" +
                     std::strerror(errno) + ") and is not saved over in this run";
  }
  log().warn("{}", *loaded.warning);
  return loaded;
}

void repair(Store& store) {
  std::uint64_t highest = 0;
  for (const Feed& feed : store.feeds) highest = std::max(highest, feed.id);
  for (const Rule& rule : store.rules) highest = std::max(highest, rule.id);
  // Feeds and rules share one counter, so it must lie above the ids of both. With a highest feed
  // id of 3, a highest rule id of 7 and a stored next_id of 5, it becomes 8.
  store.next_id = std::max({store.next_id, highest + 1, std::uint64_t{1}});
  store.minutes = std::max(store.minutes, kMinMinutes);
  // Without fetched_ok, apply_fetch would take the next read for the first one and offer none of
  // its new articles to the rules.
  for (Feed& feed : store.feeds) {
    // Files written before the last good fetch was kept: a feed that was read once has seen ids.
    if (!feed.fetched_ok && feed.fetched && (!feed.error || !feed.seen.empty())) feed.fetched_ok = feed.fetched;
  }
}

}  // namespace

std::optional<std::filesystem::path> feeds_file_path() {
  auto folder = ipc::data_dir();
  if (!folder) return std::nullopt;
  return *folder / "rss.json";
}

LoadedFeeds load_feeds(const std::filesystem::path& path) {
  auto bytes = read_whole(path);
  if (!bytes) return defaults_instead(path, std::string("could not be read: ") + std::strerror(bytes.error()));
  LoadedFeeds loaded;
  loaded.store.next_id = 1;
  if (!*bytes) return loaded;
  auto store = read_store(**bytes);
  if (!store) return defaults_instead(path, "is not a feeds file: " + store.error().text());
  loaded.store = std::move(*store);
  repair(loaded.store);
  return loaded;
}

std::expected<void, IoError> save_feeds(const Store& store, const std::filesystem::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // ec stays clear when the path has no parent or the folder already exists.
  if (ec) return std::unexpected(IoError{ec, "cannot create the folder " + path.parent_path().string() + ": " + ec.message()});
  return ipc::save_file(path, write_store(store));
}

std::expected<std::uint64_t, std::string> add_feed(Store& store, std::string_view address) {
  const std::string trimmed(ascii::trim(address));
  const auto parsed = url::Url::parse(trimmed);
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) {
    return std::unexpected("not a web address: " + trimmed);
  }
  for (const Feed& feed : store.feeds) {
    // Adding an address twice gives back the existing id and changes nothing. The comparison is by
    // exact text after trimming.
    if (feed.url == trimmed) return feed.id;
  }
  // The id 0 is never handed out, even when next_id is still 0.
  const std::uint64_t id = std::max<std::uint64_t>(store.next_id, 1);
  store.next_id = id + 1;
  store.feeds.push_back(Feed{.id = id, .url = trimmed});
  return id;
}

void remove_feed(Store& store, std::uint64_t id) {
  std::erase_if(store.feeds, [&](const Feed& feed) { return feed.id == id; });
  for (Rule& rule : store.rules) std::erase(rule.feeds, id);
}

std::int64_t check_interval_seconds(const Store& store) {
  // Applies the lower bound again, since the store may have changed after loading. The cast comes
  // before the multiplication, so the product is 64-bit.
  return static_cast<std::int64_t>(std::max(store.minutes, kMinMinutes)) * 60;
}

bool feed_due(const Feed& feed, std::int64_t interval_seconds, std::int64_t now) {
  if (!feed.fetched) return true;
  // A time in the future means the clock was set back; without this the feed would wait until the
  // clock caught up.
  if (*feed.fetched > now) return true;
  // With an interval of 1800 and a fetch at 1000, the feed is not due at 2799 and is due at 2800.
  return now - *feed.fetched >= interval_seconds;
}

}  // namespace rss
