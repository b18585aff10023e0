#pragma once
// The connections all downloads may hold at once. A download waits for its turn before its first
// connection and holds it until its data is in; each further connection of a download takes a
// spare turn, which is given only while nobody waits, so the downloads that were started first get
// their data first and the ones behind them wait their turn (a host's connections then go from one
// download to the next instead of being opened anew). The turns are handed on in the order the
// downloads asked; any thread may take and give back turns. A download that gives back its turn
// may leave its transport with it: the next download then finds the connection it left open even
// when the one before has ended by the time it sends.

#include "core/cancel_token.h"
#include "core/sync.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <deque>
#include <vector>
#include <memory>
#include <mutex>
#include <optional>

namespace download {

// The program's budget: as many connections as sixteen one-connection downloads hold.
inline constexpr std::size_t kConnectionsAtOnce = 16;

class ConnectionBudget : public std::enable_shared_from_this<ConnectionBudget> {
  struct Waiter;

 public:
  // One connection's share of the budget, given back when dropped.
  class Turn {
   public:
    Turn() = default;
    explicit Turn(std::shared_ptr<ConnectionBudget> budget, std::shared_ptr<void> left = {})
        : budget_(std::move(budget)), left_(std::move(left)) {}
    Turn(Turn&&) noexcept = default;
    Turn& operator=(Turn&& other) noexcept;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() { give_back(); }
    // `leave` goes to the download the turn is handed to (dropped when nobody waits).
    void give_back(std::shared_ptr<void> leave = {});
    [[nodiscard]] bool held() const { return budget_ != nullptr; }
    // What the download before left with the turn; the caller keeps it while it sends.
    [[nodiscard]] std::shared_ptr<void> take_left() { return std::move(left_); }

   private:
    std::shared_ptr<ConnectionBudget> budget_;
    std::shared_ptr<void> left_;
  };

  // At least one connection at once.
  explicit ConnectionBudget(std::size_t connections);

  // Waits for a turn behind those who asked before; nullopt when the token fires first.
  asio::awaitable<std::optional<Turn>> wait_turn(rt::CancelToken token);
  // A turn now, when nobody waits for one and a quarter of the budget stays free for first
  // connections.
  [[nodiscard]] std::optional<Turn> spare_turn();

  // Changes the number of connections at once; turns already held are kept.
  void set_connections(std::size_t connections);
  [[nodiscard]] std::size_t connections() const;
  [[nodiscard]] std::size_t in_use() const;
  [[nodiscard]] std::size_t waiting() const;
  // The budget in which one download may open `connections` (its first and the spare ones).
  [[nodiscard]] static std::size_t holding(std::size_t connections);

 private:
  struct Waiter {
    rt::Event given;
    bool handed = false;         // under the budget's lock
    bool gone = false;           // left the line unserved; under the budget's lock
    std::shared_ptr<void> left;  // under the budget's lock
  };
  void release(std::shared_ptr<void> leave);
  // Out of the line: the turn handed to the waiter, if one was (its `handed` is then cleared).
  Turn leave_line(const std::shared_ptr<Waiter>& waiter);
  // Hands free turns to the waiters at the front (the first of them gets `leave`); the ones to wake.
  // The waiters given a turn, oldest first: a vector, which costs nothing while none is (an
  // empty deque holds two blocks, and every download that ends hands out).
  std::vector<std::shared_ptr<Waiter>> hand_out(std::shared_ptr<void>& leave);
  static void wake(std::vector<std::shared_ptr<Waiter>> woken);

  mutable std::mutex mu_;
  std::size_t limit_;
  std::size_t used_ = 0;
  // The line; a waiter that leaves it unserved is marked gone and passed over when its place comes
  // (a hundred thousand downloads stopped while they wait leave it without a search each).
  std::deque<std::shared_ptr<Waiter>> queue_;
  std::size_t waiting_ = 0;  // waiters in `queue_` not gone
};

// With a budget, the turn for a download's first connection (nullopt when the token fired while it
// waited); without one, an empty turn at once.
asio::awaitable<std::optional<ConnectionBudget::Turn>> first_turn(const std::shared_ptr<ConnectionBudget>& budget,
                                                                  rt::CancelToken token);

}  // namespace download
