/*
 * Starts an engine download into a file named after the clock, polls it every 100 ms until it ends
 * or passes the limit, then joins it and reads the file back. From the start on, a local guard
 * owns the cleanup: whichever way the coroutine ends, its destructor removes the target, state and
 * part files. fetch_torrent_file sits on top and folds the three outcomes into bytes or a text to
 * show.
 */
#include "app/torrent/small_fetch.h"
#include "errors/error_texts.h"

#include "texts/ui_language.h"
#include "app/torrent/torrents_state.h"
#include "core/runtime.h"
#include "engine/files/state.h"
#include "torrent/torrent_error.h"

#include <chrono>
#include <fstream>

namespace torrents {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// "fetched-<nanoseconds since 1970>.part-of-vorq"; the clock value tells parallel fetches apart.
fs::path temporary_path(const fs::path& folder) {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  unsigned __int128 ns = 0;
  if (since.count() > 0) {
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto frac = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
    // Widened to 128 bits before multiplying, so the product cannot overflow; 2 s and 5 ns give
    // 2000000005.
    ns = static_cast<unsigned __int128>(secs.count()) * 1'000'000'000u + static_cast<unsigned __int128>(frac.count());
  }
  std::string digits;
  // Digits come out last first and are put in front; the body runs once even for 0, which gives
  // "0" and not an empty name part.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(ns % 10)));
    ns /= 10;
  } while (ns != 0);
  return folder / ("fetched-" + digits + ".part-of-vorq");
}

// The whole file, or too large when it is longer than `limit`, or the system's text.
FetchOutcome read_fetched(const fs::path& path, std::uint64_t limit) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return FetchFailed{ec.message()};
  if (size > limit) return TooLarge{};
  std::ifstream in(path, std::ios::binary);
  std::string bytes(size, '\0');
  // A file that has become shorter since its size was taken fails here, while an empty one reads
  // as an empty string.
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
    return FetchFailed{std::make_error_code(std::errc::io_error).message()};
  }
  return bytes;
}

// Errors are ignored because some of these files may not exist, depending on how far the download
// came.
void remove_fetch_files(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  fs::remove(state::state_file_path(path), ignored);
  fs::remove(state::part_file_path(path), ignored);
}

}  // namespace

asio::awaitable<FetchOutcome> fetch_to_memory(rt::Runtime& runtime, download::DownloadOptions options,
                                              download::DownloadRequest request, std::uint64_t limit) {
  const auto folder = torrents_folder();
  if (!folder) co_return FetchFailed{std::string(i18n::tr("no data folder"))};
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) co_return FetchFailed{ec.message()};
  const auto path = temporary_path(*folder);
  request.target = download::TargetFile{path};
  const auto handle = download::start(runtime, std::move(request), std::move(options));
  // Should the task be dropped from here on, the engine download is stopped and its files go.
  struct Cleanup {
    download::DownloadHandle handle;
    fs::path path;
    bool joined = false;
    // Runs on normal returns and also when the coroutine is destroyed at a suspension point; only
    // in the unjoined case is the download still to be cancelled.
    ~Cleanup() {
      if (!joined) download::cancel(handle);
      remove_fetch_files(path);
    }
  } cleanup{handle, path};

  bool too_large = false;
  while (true) {
    const auto snapshot = download::snapshot(handle);
    // The announced size stops a large file early; the byte count covers a server that names no
    // size. This is tested before the final stage, so a download that ended over the limit between
    // two polls is still seen as too large.
    if ((snapshot.size && *snapshot.size > limit) || snapshot.downloaded > limit) {
      download::cancel(handle);
      too_large = true;
      break;
    }
    if (download::is_final(snapshot.stage)) break;
    co_await rt::sleep_for(100ms);
  }
  // A cancelled download is joined too, so its files are removed only after the join has returned.
  auto outcome = co_await download::join(handle);
  cleanup.joined = true;
  // Comes before the outcome is looked at, since the cancel above may have turned it into an
  // error.
  if (too_large) co_return TooLarge{};
  if (!outcome) co_return FetchFailed{errors::user_error_text(outcome.error())};
  // The result is built before the guard leaves scope, so the file is still there to be read.
  co_return read_fetched(*outcome, limit);
}

asio::awaitable<std::expected<std::string, std::string>> fetch_torrent_file(rt::Runtime& runtime,
                                                                             download::DownloadOptions options,
                                                                             download::DownloadRequest request) {
  auto fetch = fetch_to_memory(runtime, std::move(options), std::move(request), kTorrentFetchLimit);
  auto outcome = co_await std::move(fetch);
  if (auto* bytes = std::get_if<std::string>(&outcome)) co_return std::move(*bytes);
  if (auto* failed = std::get_if<FetchFailed>(&outcome)) co_return std::unexpected(std::move(failed->text));
  // Only TooLarge is left at this point.
  co_return std::unexpected(errors::torrent_error_text(torrent::TorrentError::not_torrent()));
}

}  // namespace torrents
