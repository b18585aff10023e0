#include "engine/transfer/connection_budget.h"

#include <algorithm>
#include <utility>

namespace download {

ConnectionBudget::Turn& ConnectionBudget::Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    give_back();
    budget_ = std::move(other.budget_);
    left_ = std::move(other.left_);
  }
  return *this;
}

void ConnectionBudget::Turn::give_back(std::shared_ptr<void> leave) {
  left_.reset();
  if (auto budget = std::exchange(budget_, nullptr)) budget->release(std::move(leave));
}

ConnectionBudget::ConnectionBudget(std::size_t connections) : limit_(std::max<std::size_t>(connections, 1)) {}

asio::awaitable<std::optional<ConnectionBudget::Turn>> ConnectionBudget::wait_turn(rt::CancelToken token) {
  std::shared_ptr<Waiter> waiter;
  {
    const std::lock_guard lock(mu_);
    if (waiting_ == 0 && used_ < limit_) {
      ++used_;
      co_return Turn(shared_from_this());
    }
    // Made only for a download that waits: most find a turn free.
    waiter = std::make_shared<Waiter>();
    queue_.push_back(waiter);
    ++waiting_;
  }
  // Leaves the line however the wait ends, a waiting task dropped with its runtime included: a
  // turn handed to it meanwhile becomes the returned one, or goes on to the next in line.
  struct Leaving {
    ConnectionBudget& budget;
    std::shared_ptr<Waiter> waiter;
    std::optional<Turn> turn{};
    ~Leaving() {
      if (!turn) turn = budget.leave_line(waiter);
    }
  } leaving{*this, waiter};
  const bool woke = co_await waiter->given.wait(token);
  leaving.turn = leave_line(waiter);
  if (woke && leaving.turn->held()) co_return std::move(*leaving.turn);
  // Given just as the download was cancelled: the turn goes on to the next one.
  if (leaving.turn->held()) leaving.turn->give_back(leaving.turn->take_left());
  co_return std::nullopt;
}

ConnectionBudget::Turn ConnectionBudget::leave_line(const std::shared_ptr<Waiter>& waiter) {
  std::shared_ptr<void> left;
  {
    const std::lock_guard lock(mu_);
    if (!waiter->handed) {
      if (!waiter->gone) {
        waiter->gone = true;
        // The last one waiting takes the passed-over places with it.
        if (--waiting_ == 0) queue_.clear();
      }
      return Turn();
    }
    waiter->handed = false;
    left = std::move(waiter->left);
  }
  return Turn(shared_from_this(), std::move(left));
}

std::optional<ConnectionBudget::Turn> ConnectionBudget::spare_turn() {
  const std::lock_guard lock(mu_);
  // A quarter is kept for first connections: a download started behind big ones that took every
  // connection they could would otherwise wait for one of them to end.
  if (waiting_ > 0 || used_ + limit_ / 4 >= limit_) return std::nullopt;
  ++used_;
  return Turn(shared_from_this());
}

std::vector<std::shared_ptr<ConnectionBudget::Waiter>> ConnectionBudget::hand_out(std::shared_ptr<void>& leave) {
  std::vector<std::shared_ptr<Waiter>> woken;
  while (!queue_.empty() && used_ < limit_) {
    if (queue_.front()->gone) {
      queue_.pop_front();
      continue;
    }
    ++used_;
    --waiting_;
    queue_.front()->handed = true;
    queue_.front()->left = std::move(leave);
    woken.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  return woken;
}

void ConnectionBudget::wake(std::vector<std::shared_ptr<Waiter>> woken) {
  for (auto& w : woken) w->given.set();
}

void ConnectionBudget::release(std::shared_ptr<void> leave) {
  std::vector<std::shared_ptr<Waiter>> woken;
  {
    const std::lock_guard lock(mu_);
    --used_;
    woken = hand_out(leave);
  }
  // What was left and found no taker goes here, outside the lock.
  wake(std::move(woken));
}

void ConnectionBudget::set_connections(std::size_t connections) {
  std::vector<std::shared_ptr<Waiter>> woken;
  {
    const std::lock_guard lock(mu_);
    limit_ = std::max<std::size_t>(connections, 1);
    std::shared_ptr<void> nothing;
    woken = hand_out(nothing);
  }
  wake(std::move(woken));
}

std::size_t ConnectionBudget::connections() const {
  const std::lock_guard lock(mu_);
  return limit_;
}

std::size_t ConnectionBudget::in_use() const {
  const std::lock_guard lock(mu_);
  return used_;
}

std::size_t ConnectionBudget::holding(std::size_t connections) {
  // The least n with n - n / 4 >= connections.
  std::size_t n = connections + connections / 3;
  while (n - n / 4 < connections) ++n;
  return n;
}

std::size_t ConnectionBudget::waiting() const {
  const std::lock_guard lock(mu_);
  return waiting_;
}

asio::awaitable<std::optional<ConnectionBudget::Turn>> first_turn(const std::shared_ptr<ConnectionBudget>& budget,
                                                                  rt::CancelToken token) {
  if (!budget) co_return ConnectionBudget::Turn();
  co_return co_await budget->wait_turn(std::move(token));
}

}  // namespace download
