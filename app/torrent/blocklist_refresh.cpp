/*
 * Fetches the IP block list in the background and turns the download into the copy in the torrents
 * folder. The frame check claims the busy flag, looks at the back-off and the copy's age, then
 * posts one task that downloads, converts, cleans up and records the result. The task and the
 * closing program share a BlocklistState: its mutex guards the handle, the closing flag and the
 * back-off, while busy keeps a second fetch from starting.
 */
#include "app/torrent/blocklist_refresh.h"

#include "app/jobs/engine_request.h"
#include "app/torrent/torrent_upkeep.h"
#include "app/torrent/torrents_state.h"
#include "core/log.h"
#include "core/runtime.h"
#include "core/white_space.h"
#include "engine/download.h"
#include "engine/files/state.h"
#include "engine/files/state_load.h"
#include "ipc/safe_save.h"
#include "torrent/block_list.h"

#include <asio/post.hpp>

#include <fstream>

namespace torrents {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Unicode white space at both ends goes, as a pasted address may bring a no-break space.
std::string trimmed(std::string_view text) { return std::string(white_space::trim(text)); }

logging::Logger log() { return logging::get("zarodownload::torrents"); }

// An attempt cut short (the program closed while it ran) left its state file: the same address
// reads on from there; anything else starts afresh.
download::DownloadHandle start_or_resume(rt::Runtime& runtime, const fs::path& target, const url::Url& address,
                                         download::DownloadOptions options) {
  const auto state_path = state::state_file_path(target);
  if (const auto saved = state::load(state_path); saved && saved->url == address) {
    // The options are copied here, not moved, because a resume that fails falls through to the
    // fresh start below, which still needs them.
    if (auto resumed = download::resume_from_state_file(runtime, state_path, {}, options)) return std::move(*resumed);
  }
  download::DownloadRequest request;
  request.target = download::TargetFile{target};
  request.address = address;
  return download::start(runtime, std::move(request), std::move(options));
}

}  // namespace

void stop_blocklist_fetch(BlocklistState& state) {
  const std::lock_guard lock(state.mutex);
  // Set even when no handle is there yet: the task stores its handle under the same mutex and then
  // looks at this flag, so a stop that comes before the store still cancels.
  state.closing = true;
  if (state.fetch) download::cancel(*state.fetch);
}

bool blocklist_needs_refresh(const fs::path& folder, std::string_view source, fs::file_time_type now) {
  std::ifstream in(folder / "blocklist.source", std::ios::binary);
  if (!in) return true;
  const std::string stored{std::istreambuf_iterator<char>(in), {}};
  if (trimmed(stored) != source) return true;
  std::error_code ec;
  const auto written = fs::last_write_time(folder / "blocklist.p2p", ec);
  if (ec) return true;
  // The future date needs its own test, since a copy dated ahead has a negative age and would
  // count as fresh until the clock caught up.
  return written > now || now - written >= std::chrono::hours(24 * 7);
}

std::chrono::seconds blocklist_backoff(std::uint32_t failures) {
  if (failures == 0) return 0s;
  // One failure waits 1 h, three 1 << 2 = 4 h, five 16 h; the sixth would be 32 h and becomes 24.
  // Skipping the shift from six on also keeps a long run of failures from shifting past the width
  // of an int.
  const auto hours = failures >= 6 ? 24 : std::min(24, 1 << (failures - 1));
  return std::chrono::hours(hours);
}

bool store_block_list(const fs::path& folder, const fs::path& download, std::string_view source) {
  std::ifstream in(download, std::ios::binary);
  const std::string data{std::istreambuf_iterator<char>(in), {}};
  // Reading through the iterators leaves the stream's own state alone, so this tests whether the
  // file opened.
  const auto list = in ? torrent::read_block_list(data) : std::nullopt;
  if (!list) {
    log().warn("blocklist: {} is not a list Zaro can read", source);
    return false;
  }
  // The list goes first: if it cannot be saved, blocklist.source keeps its old text and the old
  // list is not taken for one from the new address.
  if (!ipc::save_file(folder / "blocklist.p2p", list->text)) return false;
  (void)ipc::save_file(folder / "blocklist.source", source);
  log().info("blocklist: {} ranges ({} lines skipped)", list->ranges, list->skipped);
  return true;
}

void refresh_blocklist_if_needed(app::App& app, std::string_view setting) {
  const std::string source = trimmed(setting);
  const auto folder = torrents_folder();
  const auto address = url::Url::parse(source);
  if (source.empty() || !folder || !address || app.runtime == nullptr) return;
  if (!app.torrent_upkeep->blocklist) app.torrent_upkeep->blocklist = std::make_shared<BlocklistState>();
  auto state = app.torrent_upkeep->blocklist;
  // Taken before the back-off is read: a fetch that ends between the two would otherwise leave its
  // back-off unseen and let a second fetch start at once.
  if (state->busy.exchange(true)) return;
  const auto now = app.clocks.steady();
  bool backing_off = false;
  {
    const std::lock_guard lock(state->mutex);
    backing_off = state->closing || (state->retry_at && now < *state->retry_at && state->failed_source == source);
  }
  if (backing_off || !blocklist_needs_refresh(*folder, source, fs::file_time_type::clock::now())) {
    // The claim is given back, or no later frame could start a fetch.
    state->busy = false;
    return;
  }

  app::ListEntry probe;
  probe.item.url = *address;
  auto options = app::request_from_item(app, probe).options;
  auto* runtime = app.runtime;
  auto clock = app.clocks.steady;
  // The task waits for the whole download, hence the blocking executor. It shares ownership of the
  // state and does not touch the App; the runtime is a bare pointer and must outlive it.
  asio::post(runtime->blocking_executor(), [runtime, state, folder = *folder, address = *address, source,
                                            options = std::move(options), clock]() mutable {
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    const auto target = folder / "blocklist.download";
    const auto handle = start_or_resume(*runtime, target, address, std::move(options));
    {
      const std::lock_guard lock(state->mutex);
      state->fetch = handle;
      if (state->closing) download::cancel(handle);
    }
    const auto outcome = download::join_blocking(handle);
    bool closing = false;
    {
      const std::lock_guard lock(state->mutex);
      state->fetch.reset();
      closing = state->closing;
    }
    // A download that finished in spite of the stop is still stored below.
    if (closing && !outcome) {
      // Stopped by the closing program: its state file stays for the next start.
      state->busy = false;
      return;
    }
    bool stored = false;
    if (outcome) {
      stored = store_block_list(folder, target, source);
    } else {
      log().warn("blocklist: {}", download::display_error(outcome.error()));
    }
    fs::remove(target, ignored);
    fs::remove(state::state_file_path(target), ignored);
    {
      const std::lock_guard lock(state->mutex);
      // Address A failing twice gives 2; B failing next gives 1, as the count belongs to one
      // address.
      state->failures = stored ? 0 : state->failed_source == source ? state->failures + 1 : 1;
      state->failed_source = stored ? std::string() : source;
      state->retry_at = stored ? std::nullopt : std::optional(clock() + blocklist_backoff(state->failures));
      // Cleared under the lock, so whoever sees the back-off also sees the fetch as over.
      state->busy = false;
    }
  });
}

}  // namespace torrents
