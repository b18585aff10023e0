#include "engine/transfer/internal/download_shared.h"

#include "engine/download.h"

#include <algorithm>

namespace download {
namespace {

ConnectionInfo& entry(DownloadShared& shared, std::uint32_t number) {
  auto& table = shared.progress.connections;
  for (auto& c : table) {
    if (c.number == number) return c;
  }
  table.push_back(ConnectionInfo{.number = number});
  return table.back();
}

// A change of state is published at once; byte counts and speeds at most every 50 ms.
template <class F>
void with_entry(DownloadShared& shared, std::uint32_t number, F&& f) {
  f(entry(shared, number));
  shared.publish();
}

template <class F>
void with_count(DownloadShared& shared, std::uint32_t number, F&& f) {
  f(entry(shared, number));
  shared.publish_soon();
}

constexpr std::chrono::milliseconds kPublishSpacing{50};

// A message added to the owner's progress, published with the next publication.
void add_message(DownloadProgress& progress, std::string text) {
  auto& list = progress.messages;
  const std::uint64_t seq = list.empty() ? 1 : list.back().seq + 1;
  if (list.size() >= kMaxMessages) list.erase(list.begin());
  list.push_back(DownloadMessage{std::move(text), seq, std::chrono::system_clock::now()});
}

}  // namespace

DownloadOptions default_options() { return DownloadOptions{}; }

std::string connection_state_text(const ConnectionState& state) {
  struct Visitor {
    std::string operator()(const ConnectionState::Connecting&) const { return "Connecting..."; }
    std::string operator()(const ConnectionState::Receiving&) const { return "Receiving data..."; }
    std::string operator()(const ConnectionState::Retrying& r) const { return "Retrying: " + display_error(r.error); }
    std::string operator()(const ConnectionState::Idle&) const { return ""; }
    std::string operator()(const ConnectionState::Failed& f) const { return "Error: " + display_error(f.error); }
    std::string operator()(const ConnectionState::Limited& l) const {
      return l.host + " allows " + std::to_string(l.count) + (l.count == 1 ? " connection" : " connections");
    }
  };
  return std::visit(Visitor{}, state.value);
}

DownloadShared::DownloadShared(url::Url address, asio::any_io_executor owner_strand)
    : owner(std::move(owner_strand)) {
  progress.address = std::move(address);
  publish();
}

void DownloadShared::fill(DownloadProgress& copy) const {
  copy = progress;
  if (planner) {
    planner->copy_segments_to(copy.segments);
    std::uint64_t sum = 0;
    for (const auto& s : copy.segments) sum += s.cursor - s.start;
    copy.downloaded = sum + in_flight;
  }
}

void DownloadShared::publish() {
  owed_ = false;
  // One copy a publication, shared by every reader. A copy that no reader holds any more is written
  // over in place, its texts and tables keeping their storage; one a reader holds is never changed.
  published_at_ = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(published_lock_);
    if (published_.use_count() == 1) {
      // Readers take copies only under this lock: a count of one stays one while it is held. The
      // fence orders the last reader's reads before the writes below.
      std::atomic_thread_fence(std::memory_order_acquire);
      fill(*published_);
      publications_.fetch_add(1, std::memory_order_release);
      return;
    }
  }
  // Readers hold the published copy (a reader usually keeps the last one until its next look):
  // the one before it takes the new progress once nobody holds that any more. Readers never get
  // the spare again, so a count of one cannot rise meanwhile.
  std::shared_ptr<DownloadProgress> next;
  if (spare_ && spare_.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    next = std::move(spare_);
    fill(*next);
  } else {
    next = std::make_shared<DownloadProgress>();
    fill(*next);
  }
  std::shared_ptr<DownloadProgress> dropped = std::move(spare_);
  {
    std::lock_guard lock(published_lock_);
    spare_ = std::exchange(published_, std::move(next));
    publications_.fetch_add(1, std::memory_order_release);
  }
  // A final stage is published once: no later publication would use the spare.
  if (is_final(progress.stage)) spare_.reset();
}

void DownloadShared::publish_soon() {
  if (std::chrono::steady_clock::now() - published_at_ >= kPublishSpacing) {
    publish();
    return;
  }
  // The last count before a quiet spell (a server that holds its bytes back) would otherwise stay
  // unseen until the next change, however long that takes.
  owed_ = true;
  publish_when_due();
}

void DownloadShared::publish_when_due() {
  if (owed_armed_ || !owner) return;
  std::weak_ptr<DownloadShared> self = weak_from_this();
  if (self.expired()) return;
  if (!owed_timer_) owed_timer_.emplace(owner);
  owed_armed_ = true;
  owed_timer_->expires_at(published_at_ + kPublishSpacing);
  // On the owner strand; a record dropped meanwhile is not reached.
  owed_timer_->async_wait([self = std::move(self)](std::error_code ec) {
    const auto shared = self.lock();
    if (!shared) return;
    shared->owed_armed_ = false;
    if (!ec && shared->owed_) shared->publish_soon();
  });
}

DownloadProgress DownloadShared::published() const { return *published_shared(); }

std::shared_ptr<const DownloadProgress> DownloadShared::published_shared() const {
  std::lock_guard lock(published_lock_);
  return published_;
}

void DownloadShared::set_server(std::shared_ptr<server::ServerState> s) {
  std::lock_guard lock(server_lock_);
  if (!server_) server_ = std::move(s);
}

std::shared_ptr<server::ServerState> DownloadShared::server() const {
  std::lock_guard lock(server_lock_);
  return server_;
}

DownloadProgress snapshot(DownloadShared& shared) {
  DownloadProgress copy = shared.published();
  copy.server.reset();
  if (auto s = shared.server()) copy.server = s->snapshot();
  return copy;
}

void push_message(DownloadShared& shared, std::string text) {
  add_message(shared.progress, std::move(text));
  shared.publish();
}

void add_message_unpublished(DownloadShared& shared, std::string text) { add_message(shared.progress, std::move(text)); }

void set_stage(DownloadShared& shared, DownloadStage stage) {
  shared.progress.stage = stage;
  shared.publish();
}

void set_probe_result(DownloadShared& shared, const std::string& path, std::optional<std::uint64_t> size,
                      ResumeCapability resumable) {
  auto& p = shared.progress;
  p.stage = DownloadStage::Downloading;
  p.path = std::filesystem::path(path);
  p.size = size;
  p.resumable = resumable;
}

void publish_probe_result(DownloadShared& shared, const std::string& path, std::optional<std::uint64_t> size,
                          ResumeCapability resumable) {
  set_probe_result(shared, path, size, resumable);
  shared.publish();
}

void set_connection_connecting(DownloadShared& shared, std::uint32_t number) {
  with_entry(shared, number, [](ConnectionInfo& c) {
    c.state.value = ConnectionState::Connecting{};
    c.speed = 0;
  });
}

void set_connection_reconnecting(DownloadShared& shared, std::uint32_t number) {
  with_entry(shared, number, [](ConnectionInfo& c) { c.state.value = ConnectionState::Connecting{}; });
}

void set_connection_receiving(DownloadShared& shared, std::uint32_t number) {
  with_entry(shared, number, [](ConnectionInfo& c) { c.state.value = ConnectionState::Receiving{}; });
}

void set_connection_idle(DownloadShared& shared, std::uint32_t number) {
  with_entry(shared, number, [](ConnectionInfo& c) { c.state.value = ConnectionState::Idle{}; });
}

void set_connection_retrying(DownloadShared& shared, std::uint32_t number, const DownloadError& error) {
  with_entry(shared, number, [&](ConnectionInfo& c) { c.state.value = ConnectionState::Retrying{error}; });
}

void set_connection_failed(DownloadShared& shared, std::uint32_t number, const DownloadError& error) {
  with_entry(shared, number, [&](ConnectionInfo& c) { c.state.value = ConnectionState::Failed{error}; });
}

void set_connection_limited(DownloadShared& shared, std::uint32_t number, std::uint32_t count, std::string host) {
  with_entry(shared, number,
             [&](ConnectionInfo& c) { c.state.value = ConnectionState::Limited{count, std::move(host)}; });
}

void add_connection_bytes(DownloadShared& shared, std::uint32_t number, std::uint64_t bytes) {
  with_count(shared, number, [&](ConnectionInfo& c) { c.received += bytes; });
}

void set_connection_speed(DownloadShared& shared, std::uint32_t number, std::uint64_t speed) {
  with_count(shared, number, [&](ConnectionInfo& c) { c.speed = speed; });
}

std::uint64_t connection_bytes(DownloadShared& shared, std::uint32_t number) { return entry(shared, number).received; }

void touch_connection(DownloadShared& shared, std::uint32_t number) {
  // A connection already in the table changes nothing: no copy is published for it.
  const auto& table = shared.progress.connections;
  if (std::any_of(table.begin(), table.end(), [&](const ConnectionInfo& c) { return c.number == number; })) return;
  with_entry(shared, number, [](ConnectionInfo&) {});
}

void set_downloaded(DownloadShared& shared, std::uint64_t written) {
  shared.progress.downloaded = written;
  for (auto& c : shared.progress.connections) {
    if (c.number == 0) c.received = written;
  }
  shared.publish_soon();
}

void settle_resumable(DownloadShared& shared, std::atomic<std::uint8_t>& settled, ResumeCapability value) {
  std::uint8_t expected = 0;
  if (!settled.compare_exchange_strong(expected, static_cast<std::uint8_t>(2 - static_cast<std::uint8_t>(value))))
    return;
  shared.progress.resumable = value;
  shared.publish();
}

void record_outcome(DownloadShared& shared, const Result<std::filesystem::path>& outcome) {
  // The last message and the final stage become visible together, in one publication.
  auto& p = shared.progress;
  if (!outcome && outcome.error().is<DownloadError::Cancelled>()) {
    add_message(p, "Stopped");
  } else if (outcome) {
    add_message(p, "Complete: " + outcome->string());
  } else {
    add_message(p, "Failed: " + display_error(outcome.error()));
  }
  if (outcome) {
    p.path = *outcome;
    p.stage = DownloadStage::Complete;
  } else if (outcome.error().is<DownloadError::Cancelled>()) {
    p.stage = DownloadStage::Stopped;
  } else {
    p.error_text = display_error(outcome.error());
    p.error = outcome.error();
    p.stage = DownloadStage::Failed;
  }
  shared.publish();
}

}  // namespace download
