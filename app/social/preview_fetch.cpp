/*
 * Fetches the preview picture in a coroutine and hands it over through a mutex-guarded slot.
 * follow_preview drops the old picture, makes a fresh slot and spawns the fetch; the coroutine
 * puts the bytes or an error text there and only then calls wake, so a woken reader finds the
 * answer. take empties the slot, so an answer is read once.
 */
#include "app/social/preview_fetch.h"

#include <utility>
#include <variant>

#include "app/app.h"
#include "app/network/network_slots.h"
#include "app/social/social_window.h"
#include "app/torrent/small_fetch.h"
#include "core/runtime.h"

namespace social {
namespace {

// Address, slot and wake come by value because the coroutine runs on after follow_preview has
// returned; the runtime is only referenced and must outlive it.
asio::awaitable<void> fetch_preview(rt::Runtime& runtime, url::Url address, std::shared_ptr<PreviewSlot> slot,
                                    std::function<void()> wake) {
  // The task is made first and then awaited: temporaries inside a co_await expression are not
  // safe with this compiler.
  download::DownloadRequest request;
  request.address = std::move(address);
  auto fetch = torrents::fetch_to_memory(runtime, settings::net_options(), std::move(request), kPreviewLimit);
  auto fetched = co_await std::move(fetch);
  if (auto* bytes = std::get_if<std::string>(&fetched)) {
    slot->put(std::move(*bytes));
  } else if (std::holds_alternative<torrents::TooLarge>(fetched)) {
    slot->put(std::unexpected(std::string("the picture is larger than 8 MiB")));
  } else {
    slot->put(std::unexpected(std::get<torrents::FetchFailed>(fetched).text));
  }
  if (wake) wake();
}

}  // namespace

void PreviewSlot::put(std::expected<std::string, std::string> answer) {
  const std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::optional<std::expected<std::string, std::string>> PreviewSlot::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(answer_, std::nullopt);
}

void follow_preview(app::App& app, SocialWindow& w, std::function<void()> wake) {
  if (!w.analysis || !w.analysis->info.thumbnail || *w.analysis->info.thumbnail == w.preview_address) return;
  // Noted before the address is checked, so one refused below isn't tried again on the next call.
  w.preview_address = *w.analysis->info.thumbnail;
  w.preview.reset();
  w.preview_slot.reset();
  const auto address = url::Url::parse(w.preview_address);
  if (!address || (address->scheme() != "http" && address->scheme() != "https") || app.runtime == nullptr) return;
  // A fetch still running for the former picture keeps its own slot, so its late answer can't pass
  // for this one's.
  w.preview_slot = std::make_shared<PreviewSlot>();
  auto task = rt::spawn(*app.runtime, fetch_preview(*app.runtime, *address, w.preview_slot, std::move(wake)));
  (void)task;  // ends with its answer in the slot, read or not
}

}  // namespace social
