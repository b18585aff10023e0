/*
 * Finds out which address of a host accepts a TCP connection first and moves it to the front of
 * the list. choose_preferred asks the process-wide table and runs race_addresses only when no
 * remembered address is still in the list. Each attempt is its own coroutine that reports into
 * RaceState and wakes the race through a timer. RaceState has no lock, so the race's executor must
 * run one handler at a time; the table has its own mutex.
 */
#include "engine/net/connect_race.h"

#include "engine/net/tcp_connect.h"

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <memory>

namespace dns {
namespace {

// Shared by the race and its attempts, which all run on the race's executor.
struct RaceState {
  explicit RaceState(const asio::any_io_executor& ex) : wake(ex) {}
  asio::steady_timer wake;
  std::vector<std::pair<std::size_t, bool>> finished;  // index, connected
  // Held by pointer because a cancellation_signal can't be moved and the slots bound to it need it
  // to stay in place.
  std::vector<std::unique_ptr<asio::cancellation_signal>> signals;
  std::vector<bool> running;
};

// Takes its arguments by value: the coroutine body starts after the call, when a reference could
// already dangle.
asio::awaitable<bool> attempt(asio::ip::tcp::endpoint target, net::AdapterChoice adapter) {
  auto socket = co_await net::connect_stream(target, std::move(adapter));
  // Only the order is decided here: the connection closes as the socket goes.
  co_return socket.has_value();
}

// Cancels the attempts still running when the race ends, whichever way it ends.
struct CancelRunning {
  // Shared, because completion handlers of cancelled attempts can still run after the race's frame
  // is gone.
  std::shared_ptr<RaceState> state;
  ~CancelRunning() {
    for (std::size_t i = 0; i < state->running.size(); ++i)
      if (state->running[i]) state->signals[i]->emit(asio::cancellation_type::terminal);
  }
};

}  // namespace

std::optional<asio::ip::address> PreferredAddresses::lookup(const std::string& host, std::uint16_t port,
                                                            Clock::time_point now) const {
  std::lock_guard lock(mu_);
  const auto it = entries_.find({host, port});
  if (it == entries_.end()) return std::nullopt;
  // The cast drops fractions: an age of 299.9 s counts as 299 and still matches, 300 s doesn't. An
  // expired entry stays until store() overwrites it.
  if (std::chrono::duration_cast<std::chrono::seconds>(now - it->second.second) >= kLifetime) return std::nullopt;
  return it->second.first;
}

void PreferredAddresses::store(const std::string& host, std::uint16_t port, const asio::ip::address& ip,
                               Clock::time_point now) {
  std::lock_guard lock(mu_);
  entries_[{host, port}] = {ip, now};
}

PreferredAddresses& preferred_addresses() {
  static PreferredAddresses table;
  return table;
}

asio::awaitable<std::optional<std::size_t>> race_addresses(std::vector<asio::ip::address> addresses,
                                                           std::uint16_t port, net::AdapterChoice adapter,
                                                           RaceTiming timing) {
  using Clock = std::chrono::steady_clock;
  const auto ex = co_await asio::this_coro::executor;
  auto state = std::make_shared<RaceState>(ex);
  state->running.assign(addresses.size(), false);
  for (std::size_t i = 0; i < addresses.size(); ++i) state->signals.push_back(std::make_unique<asio::cancellation_signal>());
  const CancelRunning guard{state};
  const auto deadline = Clock::now() + timing.deadline;
  std::size_t next = 0;
  std::size_t running = 0;

  // Each pass starts at most one attempt, sleeps, then takes in the results. With the default
  // timing, three silent addresses start at 0, 250 and 500 ms; if the first fails at 40 ms, the
  // second starts then. After the last start the sleep reaches to the deadline.
  for (;;) {
    Clock::duration wait{};
    if (next < addresses.size()) {
      const std::size_t i = next++;
      state->running[i] = true;
      ++running;
      auto work = attempt(asio::ip::tcp::endpoint(addresses[i], port), adapter);
      // An attempt that throws arrives here with connected false, so it counts as a failed one.
      auto done = [state, i](std::exception_ptr, bool connected) {
        state->running[i] = false;
        state->finished.emplace_back(i, connected);
        state->wake.cancel();
      };
      asio::co_spawn(ex, std::move(work), asio::bind_cancellation_slot(state->signals[i]->slot(), std::move(done)));
      wait = next < addresses.size() ? Clock::duration(timing.stagger) : deadline - Clock::now();
    } else {
      // Also the way out for an empty address list, on the first pass.
      if (running == 0) co_return std::nullopt;
      wait = deadline - Clock::now();
    }

    // Cancelling a timer nobody waits on does nothing, so results that are already in must be
    // taken before sleeping.
    if (state->finished.empty() && wait > Clock::duration::zero()) {
      std::error_code ec;
      state->wake.expires_after(wait);
      co_await state->wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    // In order of completion, so the first connection wins whatever its index.
    for (const auto& [index, connected] : state->finished) {
      if (connected) co_return index;
      --running;
    }
    state->finished.clear();
    if (Clock::now() >= deadline) co_return std::nullopt;
  }
}

asio::awaitable<std::vector<asio::ip::address>> choose_preferred(std::string host,
                                                                 std::vector<asio::ip::address> addresses,
                                                                 std::uint16_t port, net::AdapterChoice adapter,
                                                                 RaceTiming timing) {
  auto& table = preferred_addresses();
  std::optional<std::size_t> chosen;
  if (const auto remembered = table.lookup(host, port, PreferredAddresses::Clock::now())) {
    const auto it = std::find(addresses.begin(), addresses.end(), *remembered);
    if (it != addresses.end()) chosen = static_cast<std::size_t>(it - addresses.begin());
  }
  if (!chosen) chosen = co_await race_addresses(addresses, port, std::move(adapter), timing);
  if (!chosen) co_return addresses;
  const auto ip = addresses[*chosen];
  // A remembered address is stored again too, which restarts its five minutes.
  table.store(host, port, ip, PreferredAddresses::Clock::now());
  // The address was copied above because erasing shifts the elements: {A, B, C} with index 2
  // becomes {C, A, B}.
  addresses.erase(addresses.begin() + static_cast<std::ptrdiff_t>(*chosen));
  addresses.insert(addresses.begin(), ip);
  co_return addresses;
}

}  // namespace dns
