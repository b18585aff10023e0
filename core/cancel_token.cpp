/*
 * Copies of a token share one state: a flag, the callbacks and weak links to children. Cancelling
 * sets the flag and takes both lists under the mutex, then runs the callbacks and descends into
 * the children with the mutex released. Registering a callback or making a child tests the flag
 * under the same mutex, so each either gets into the lists before they are taken or sees the flag
 * set.
 */
#include "core/cancel_token.h"

#include "core/sync.h"

#include <asio/this_coro.hpp>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace rt {
namespace detail {

struct CancelState {
  std::atomic<bool> cancelled{false};
  std::mutex mu;
  // Starts at 1 because id 0 marks an empty registration.
  std::uint64_t next_id = 1;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
  std::vector<std::weak_ptr<CancelState>> children;
};

namespace {

void cancel_state(const std::shared_ptr<CancelState>& state) {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
  std::vector<std::weak_ptr<CancelState>> children;
  {
    std::lock_guard lock(state->mu);
    // A repeated cancel ends here, so no callback runs twice.
    if (state->cancelled.exchange(true)) return;
    callbacks.swap(state->callbacks);
    children.swap(state->children);
  }
  // Runs unlocked: a callback may drop a registration or add one on this token, and both lock this
  // non-recursive mutex.
  for (auto& [id, fn] : callbacks) fn();
  for (auto& weak : children) {
    if (auto child = weak.lock()) cancel_state(child);
  }
}

}  // namespace
}  // namespace detail

CancelRegistration::CancelRegistration(std::weak_ptr<detail::CancelState> state, std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

CancelRegistration::CancelRegistration(CancelRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept {
  if (this != &other) {
    // Without this the old callback would stay listed with no handle left to remove it.
    reset();
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

CancelRegistration::~CancelRegistration() { reset(); }

void CancelRegistration::reset() {
  if (id_ == 0) return;
  if (auto state = state_.lock()) {
    std::lock_guard lock(state->mu);
    std::erase_if(state->callbacks, [&](const auto& entry) { return entry.first == id_; });
  }
  id_ = 0;
  state_.reset();
}

CancelToken::CancelToken() : state_(std::make_shared<detail::CancelState>()) {}

CancelToken::CancelToken(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}

CancelToken CancelToken::child() const {
  auto child = std::make_shared<detail::CancelState>();
  std::lock_guard lock(state_->mu);
  if (state_->cancelled.load()) {
    // The parent's lists were already taken, so a link added now would never be followed.
    child->cancelled.store(true);
  } else {
    // Prunes dropped children, so a long-lived parent does not collect dead links.
    std::erase_if(state_->children, [](const auto& weak) { return weak.expired(); });
    state_->children.push_back(child);
  }
  return CancelToken(std::move(child));
}

void CancelToken::cancel() const { detail::cancel_state(state_); }

bool CancelToken::is_cancelled() const { return state_->cancelled.load(std::memory_order_acquire); }

CancelRegistration CancelToken::on_cancel(std::function<void()> fn) const {
  {
    std::lock_guard lock(state_->mu);
    if (!state_->cancelled.load()) {
      auto id = state_->next_id++;
      state_->callbacks.emplace_back(id, std::move(fn));
      return CancelRegistration(state_, id);
    }
  }
  fn();
  return {};
}

asio::awaitable<void> CancelToken::cancelled() const {
  if (is_cancelled()) co_return;
  auto waiter = std::make_shared<detail::Waiter>(co_await asio::this_coro::executor);
  // Lives in the coroutine's frame, so abandoning the wait removes the callback; the lambda's own
  // share keeps the waiter valid if it is already running.
  auto registration = on_cancel([waiter] { waiter->wake(); });
  co_await waiter->wait();
}

}  // namespace rt
