/*
 * Turns a read request into one outcome for whoever polls its slot. The source is obtained first,
 * as a magnet, bytes fetched from the web or bytes read from disk, and a failure there is
 * delivered at once, before any session is started. The source then goes through the listing task,
 * which starts the session and lists in it, and whose result, good or bad, is delivered the same
 * way. Blocking steps are handed to the runtime's pool and awaited, so the coroutine holds no
 * thread meanwhile.
 */
#include "app/torrent/torrent_read.h"
#include "errors/error_texts.h"

#include "app/torrent/small_fetch.h"
#include "core/runtime.h"
#include "torrent/torrent_error.h"
#include "torrent/torrent_session.h"

namespace torrents {
namespace {

// The slot must be set, while the repaint may be empty.
void deliver(ReadRequest& request, ReadOutcome outcome) {
  {
    const std::lock_guard lock(request.slot->mutex);
    request.slot->outcome = std::move(outcome);
  }
  // Called after the lock's scope has ended: a callback that reads the slot itself would otherwise
  // wait on a mutex its own thread holds.
  if (request.repaint) request.repaint();
}

}  // namespace

asio::awaitable<ReadOutcome> list_torrent_task(rt::Runtime& runtime, std::shared_ptr<TorrentsState> manager,
                                               std::set<std::string> keep, torrent::TorrentSource source,
                                               std::chrono::milliseconds limit,
                                               std::shared_ptr<torrent::ListingRecord> progress) {
  // The start and the listing block while the engine works: both run on the blocking pool.
  // Tasks and callables are named before their co_await (see core/runtime.h).
  auto start = [manager, keep = std::move(keep)] { return manager->start_session(keep); };
  auto session = co_await rt::run_blocking(runtime, std::move(start));
  // A session that did not start ends the task with the start's own text; the source is then never
  // listed.
  if (!session) co_return ReadOutcome(std::move(session.error()));
  auto list = [session = *session, source = std::move(source), limit, progress = std::move(progress)] {
    return session->list(source, limit, progress);
  };
  auto listed = co_await rt::run_blocking(runtime, std::move(list));
  if (!listed) co_return ReadOutcome(errors::torrent_error_text(listed.error()));
  co_return ReadOutcome(std::move(*listed));
}

asio::awaitable<void> read_torrent(rt::Runtime& runtime, ReadRequest request) {
  torrent::TorrentSource source;
  // The order decides when several are given: a magnet wins over a web address, and the path is
  // used last.
  if (request.magnet) {
    source = std::move(*request.magnet);
  } else if (request.web) {
    auto fetch = fetch_torrent_file(runtime, std::move(request.web->options), std::move(request.web->request));
    auto fetched = co_await std::move(fetch);
    if (!fetched) {
      deliver(request, std::move(fetched.error()));
      co_return;
    }
    source = {.kind = torrent::TorrentSource::Kind::TorrentBytes, .data = std::move(*fetched)};
  } else {
    auto read_file = [path = request.path] { return torrent::read_torrent_file(path); };
    auto read = co_await rt::run_blocking(runtime, std::move(read_file));
    if (!read) {
      // Too large for a .torrent file is its own answer; anything else means the text named no file.
      const bool too_large = read.error().code == std::errc::invalid_argument;
      deliver(request, too_large ? errors::torrent_error_text(torrent::TorrentError::not_torrent()) : request.failure_text);
      co_return;
    }
    source = {.kind = torrent::TorrentSource::Kind::TorrentBytes, .data = std::move(*read)};
  }
  const auto limit = request.manager->listing_limit;
  // Parts of the request are moved out here, but its slot and repaint must stay in place for the
  // delivery below.
  auto listing = list_torrent_task(runtime, request.manager, std::move(request.keep), std::move(source), limit,
                                    std::move(request.progress));
  auto outcome = co_await std::move(listing);
  deliver(request, std::move(outcome));
}

}  // namespace torrents
