// The reader's side of one answer: its headers, its body in pieces or written to a file.
#include "engine/http/internal/http_transport.h"
#include "engine/http/internal/transfer.h"

#include "core/runtime.h"

#include <asio/post.hpp>

namespace http {

Response::Response(std::shared_ptr<detail::Transfer> transfer) : transfer_(std::move(transfer)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&& other) noexcept {
  if (this != &other) {
    Response old(std::move(*this));
    transfer_ = std::move(other.transfer_);
    watched_ = std::move(other.watched_);
    watching_ = std::move(other.watching_);
  }
  return *this;
}

Response::~Response() {
  if (!transfer_) return;
  bool finished;
  {
    std::lock_guard lock(transfer_->mu);
    finished = transfer_->finished;
  }
  if (!finished) detail::stop_transfer(transfer_);
}

int Response::status() const { return transfer_->status; }
const std::vector<Header>& Response::headers() const { return transfer_->headers; }
const ConnectionInfo& Response::connection() const { return transfer_->info; }

std::optional<std::string_view> Response::header(std::string_view name) const {
  return header_value(transfer_->headers, name);
}

asio::awaitable<Result<bool>> Response::wait_for_body(Take take, void* into, rt::CancelToken token) {
  auto t = transfer_;
  for (;;) {
    if (token.is_cancelled()) {
      detail::stop_transfer(t);
      co_return std::unexpected(detail::cancelled_error());
    }
    bool resume = false;
    bool got = false;
    {
      std::lock_guard lock(t->mu);
      if (take(*t, into)) {
        t->announced = false;
        got = true;
        resume = detail::claim_unpause(*t);
      } else if (t->finished) {
        if (t->error) co_return std::unexpected(*t->error);
        co_return false;
      }
    }
    if (resume) detail::post_unpause(t);
    if (got) co_return true;
    if (!watched_ || !watched_->same_as(token)) {
      // One wake-up registration per answer and token, not one per piece.
      watching_.reset();
      watched_ = token;
      watching_.emplace(token.on_cancel([t] { t->notify.notify_one(); }));
    }
    co_await t->notify.notified();
  }
}

asio::awaitable<Result<bool>> Response::next_chunk(std::string& into, rt::CancelToken token) {
  into.clear();
  const Take take = [](detail::Transfer& t, void* out) {
    if (t.pending.empty()) return false;
    t.pending.swap(*static_cast<std::string*>(out));
    return true;
  };
  co_return co_await wait_for_body(take, &into, std::move(token));
}

asio::awaitable<Result<std::uint64_t>> Response::next_written(rt::CancelToken token) {
  std::uint64_t count = 0;
  const Take take = [](detail::Transfer& t, void* out) {
    // Bytes received before the writing began are written first (see write_body_to).
    if (t.written == 0) return false;
    *static_cast<std::uint64_t*>(out) = std::exchange(t.written, 0);
    return true;
  };
  auto got = co_await wait_for_body(take, &count, std::move(token));
  if (!got) co_return std::unexpected(std::move(got.error()));
  co_return count;
}

std::error_code Response::write_body_to(std::uint64_t offset, BodyWrite write) {
  auto& t = *transfer_;
  auto shared = std::make_shared<const BodyWrite>(std::move(write));
  std::lock_guard lock(t.mu);
  // Under the lock, so that no byte of the strand's comes between: the strand waits for the bytes
  // that came before the writing began, once.
  if (!t.pending.empty()) {
    if (std::error_code failed = (*shared)(offset, t.pending)) return failed;
    offset += t.pending.size();
    t.written += t.pending.size();
  }
  // Not needed again unless the writing stops: its room serves the client's next answers.
  detail::give_back_buffer(t, std::exchange(t.pending, std::string()));
  t.write = std::move(shared);
  t.write_offset = offset;
  return {};
}

void Response::stop_writing() {
  auto& t = *transfer_;
  bool resume = false;
  {
    std::unique_lock lock(t.mu);
    t.write.reset();
    // At most one write, of at most a hand-over's worth.
    t.writes_done.wait(lock, [&t] { return t.writing == 0; });
    // The reader now waits for pieces: a wake-up announced for the written bytes, or a pause they
    // held the answer in, would keep the next pieces from ever reaching it.
    t.announced = t.announced && t.unread() > 0;
    if (t.unread() < t.limit) resume = detail::claim_unpause(t);
  }
  if (resume) detail::post_unpause(transfer_);
}

std::error_code Response::write_error() const {
  std::lock_guard lock(transfer_->mu);
  return transfer_->write_failed;
}

bool Response::body_received() const {
  std::lock_guard lock(transfer_->mu);
  return transfer_->finished && !transfer_->error && !transfer_->write;
}

asio::awaitable<Result<std::optional<std::string>>> Response::next_chunk(rt::CancelToken token) {
  std::string piece;
  auto got = co_await next_chunk(piece, std::move(token));
  if (!got) co_return std::unexpected(got.error());
  if (!*got) co_return std::optional<std::string>{};
  co_return std::optional<std::string>(std::move(piece));
}

}  // namespace http
