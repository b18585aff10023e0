// Starts a segmented download's connection workers and turns their results into one outcome.
#include "engine/transfer/internal/supervision.h"

#include "engine/transfer/hosts_table.h"
#include "engine/transfer/internal/transfer_context.h"
#include "engine/transfer/failure_meaning.h"
#include "engine/transfer/internal/connection_worker.h"
#include "engine/transfer/connection_pacing.h"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <deque>
#include <stdexcept>

namespace download {
namespace {

struct WorkerEnd {
  std::uint32_t number = 0;
  std::optional<Result<void>> result{};  // empty: the worker failed unexpectedly
  std::string failure{};
};

// Results of the running workers, in the order they end (pushed and read on the download's strand).
struct WorkerInbox {
  std::deque<WorkerEnd> ended;
  rt::Notify ready;

  void push(WorkerEnd end) {
    ended.push_back(std::move(end));
    ready.notify_one();
  }
  std::optional<WorkerEnd> pop() {
    if (ended.empty()) return std::nullopt;
    WorkerEnd e = std::move(ended.front());
    ended.pop_front();
    return e;
  }
};

// The workers of one transfer; dropping the set unfinished aborts every worker still running.
class TaskSet {
 public:
  TaskSet(rt::Runtime& runtime, std::shared_ptr<WorkerInbox> inbox) : runtime_(runtime), inbox_(std::move(inbox)) {}
  TaskSet(const TaskSet&) = delete;
  TaskSet& operator=(const TaskSet&) = delete;
  ~TaskSet() {
    for (auto& h : handles_) h.abort();
  }

  // `turn`: the connection's share of the budget, held while it runs (none for the one the
  // download's own turn covers).
  void start(std::optional<Answer> first_answer, ContextRef context, std::uint32_t number,
             std::optional<ConnectionBudget::Turn> turn = std::nullopt) {
    auto first = std::make_shared<std::optional<Answer>>(std::move(first_answer));
    // On the download's own strand: the workers share its record without locks.
    if (!context->shared->owner) throw std::logic_error("a download's workers run on its owner strand");
    auto owner = context->shared->owner;
    auto held = std::make_shared<std::optional<ConnectionBudget::Turn>>(std::move(turn));
    handles_.push_back(rt::spawn_on(owner, [first, context = std::move(context), number, inbox = inbox_, held]() mutable {
      return run(std::move(*first), std::move(context), number, inbox, std::move(*held));
    }));
    ++running_;
  }
  void ended() { --running_; }
  [[nodiscard]] std::size_t running() const { return running_; }

 private:
  static asio::awaitable<void> run(std::optional<Answer> first_answer, ContextRef context, std::uint32_t number,
                                   std::shared_ptr<WorkerInbox> inbox, std::optional<ConnectionBudget::Turn> turn) {
    WorkerEnd end{.number = number};
    try {
      end.result = co_await connection_worker(std::move(first_answer), context, number);
    } catch (const std::exception& e) {
      end.failure = e.what();
    }
    turn.reset();
    // The finishing step needs the last reference to the part file: let go before reporting.
    context.reset();
    inbox->push(std::move(end));
  }

  rt::Runtime& runtime_;
  std::shared_ptr<WorkerInbox> inbox_;
  std::vector<rt::JoinHandle<void>> handles_;
  std::size_t running_ = 0;
};

planner::Planner& segments_of(TransferContext& context) {
  if (!context.shared->planner) throw std::logic_error("planner exists while workers run");
  return *context.shared->planner;
}

bool all_written(TransferContext& context) { return segments_of(context).all_done(); }

// The shortest time a new connection is thought to need before its first byte, and the spacing of
// the checks whether more connections would help.
constexpr std::chrono::milliseconds kLeastPaceCheck{20};
// How often a download that found the connection budget spent asks again for more connections.
constexpr std::chrono::milliseconds kSpareTurnLook{250};

// Lets the workers started on the download's strand run up to their first wait: they were queued
// there before this continuation.
asio::awaitable<void> let_workers_run() {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

// Cancels the workers and waits until each has ended; their results are dropped.
asio::awaitable<void> stop_workers(TransferContext& context, TaskSet& tasks, WorkerInbox& inbox) {
  context.workers_token.cancel();
  while (tasks.running() > 0) {
    while (auto end = inbox.pop()) tasks.ended();
    if (tasks.running() > 0) co_await inbox.ready.notified();
  }
}

}  // namespace

asio::awaitable<std::optional<Result<void>>> receive_whole_first_answer(std::optional<Answer>& first_answer,
                                                                        const ContextRef& context) {
  if (!first_answer || !first_answer->body_received() || context->post_answered_whole) co_return std::nullopt;
  (void)segments_of(*context).next_work(0, std::nullopt);
  Answer taken = std::move(*first_answer);
  first_answer.reset();
  Result<void> result = co_await connection_worker(std::move(taken), context, 0);
  if (!result && failure_meaning(result.error(), FailureSite::Connection).action == FailureAction::Fail) {
    context->workers_token.cancel();
    co_return result;
  }
  if (all_written(*context)) {
    context->workers_token.cancel();
    co_return Result<void>{};
  }
  co_return std::nullopt;
}

asio::awaitable<Result<void>> supervise_workers(std::optional<Answer> first_answer, ContextRef context) {
  // A download stopped just as its last bytes were written: no worker would find work, and none
  // would ever report.
  if (!first_answer && all_written(*context)) co_return Result<void>{};
  auto inbox = std::make_shared<WorkerInbox>();
  TaskSet tasks(*context->runtime, inbox);
  std::uint32_t next_number = 0;
  const bool carries_first = first_answer.has_value();
  // The bytes this run receives are counted from here, before connection 0 starts: once started, it
  // may take what already came with the answer before the pacing below looks, and bytes counted
  // into the baseline would leave the pacing seeing no rate at all until a whole new
  // connection's start has gone by.
  const std::uint64_t claimed_at_start = segments_of(*context).claimed_bytes();
  if (first_answer) {
    (void)segments_of(*context).next_work(0, std::nullopt);
    tasks.start(std::move(first_answer), context, next_number++);
  }
  const std::string host = host_of(current_request(*context).address);
  std::uint32_t limit = connection_option(context->options);
  if (context->options.hosts_table) {
    if (auto learned = hosts::limit_for(*context->options.hosts_table, host); learned && *learned < limit) {
      push_message(*context->shared, host + " allows " + std::to_string(*learned) + " connection(s) (learned)");
      limit = *learned;
    }
  }
  const std::uint64_t total = segments_of(*context).file_end();
  const std::uint64_t by_size = (total + kBytesPerConnection - 1) / kBytesPerConnection;
  if (by_size <= UINT32_MAX) limit = std::min<std::uint32_t>(limit, std::max<std::uint32_t>(static_cast<std::uint32_t>(by_size), 1));
  limit = std::max<std::uint32_t>(limit, 1);
  // A first answer that offers no ranges brings the file on connection 0 alone: asking for parts
  // too would only bring the whole file again on each connection. Should connection 0 fail, the
  // next connection's range request finds out.
  if (carries_first && !context->ranges_accepted && !context->ftp) limit = 1;
  // Whether the server sends parts is still open without a first answer (a resume): one connection
  // asks, and the others follow its part.
  bool one_first = context->post_answered_whole ||
                   (!carries_first && !context->ftp && context->ranges_state.load() == kRangesUndecided);

  // Starts connections while the planner has work for them; each takes its work before the next is
  // considered, so none starts only to find nothing left.
  // With the budget spent, the download goes on with the connections it has and asks again later.
  const auto& budget = context->options.connection_budget;
  bool short_of_turns = false;
  auto start_extras = [&]() -> asio::awaitable<void> {
    short_of_turns = false;
    // A server that answered a range with the whole file gets no more connections.
    while (next_number < limit && context->ranges_state.load() != kRangesRefused &&
           segments_of(*context).has_work_for_new_connection()) {
      std::optional<ConnectionBudget::Turn> turn;
      if (budget && tasks.running() > 0) {
        turn = budget->spare_turn();
        if (!turn) {
          short_of_turns = true;
          break;
        }
      }
      tasks.start(std::nullopt, context, next_number++, std::move(turn));
      co_await let_workers_run();
    }
  };

  // While connection 0 streams the first answer, more connections wait until they would help. Once
  // the planner has no work for a new connection, only less can come: the checks stop.
  bool pacing = carries_first && !one_first && limit > 1;
  const auto new_connection = std::max<std::chrono::steady_clock::duration>(context->new_connection_time, kLeastPaceCheck);
  auto worth_more = [&] {
    const PaceReading reading{.received = segments_of(*context).claimed_bytes() - claimed_at_start,
                              .elapsed = std::chrono::steady_clock::now() - context->answered_at,
                              .new_connection = new_connection};
    return worth_another_connection(segments_of(*context), reading);
  };
  PaceTimes pace_times{.last_check = std::chrono::steady_clock::now(), .new_connection = new_connection};
  auto pace = [&]() -> asio::awaitable<void> {
    pace_times.last_check = std::chrono::steady_clock::now();
    if (!segments_of(*context).has_work_for_new_connection()) {
      pacing = false;
    } else if (worth_more()) {
      pacing = false;
      co_await start_extras();
    }
  };
  if (pacing) {
    co_await let_workers_run();  // connection 0 takes what already came
    co_await pace();
  } else if (!one_first) {
    co_await start_extras();
  } else if (next_number == 0) {
    tasks.start(std::nullopt, context, next_number++);
  }

  std::optional<DownloadError> last_error;
  for (;;) {
    auto end = inbox->pop();
    if (!end) {
      using namespace asio::experimental::awaitable_operators;
      if (one_first) {
        auto woke = co_await (inbox->ready.notified() || context->start_more.notified());
        if (woke.index() == 1) {
          one_first = false;
          co_await start_extras();
        }
      } else if (pacing) {
        // Looks every quiet spell whether connection 0 has been waiting that long.
        const auto now = std::chrono::steady_clock::now();
        const auto regular = pace_times.last_check + new_connection - now;
        const auto look = std::max<std::chrono::steady_clock::duration>(
            std::min(quiet_spell(new_connection), regular), std::chrono::steady_clock::duration::zero());
        auto woke = co_await (inbox->ready.notified() || rt::sleep_for(look));
        if (woke.index() == 1) {
          pace_times.first_answer_waiting = context->first_answer_waiting;
          if (pace_check_due(pace_times, std::chrono::steady_clock::now())) co_await pace();
        }
      } else if (short_of_turns) {
        auto woke = co_await (inbox->ready.notified() || rt::sleep_for(kSpareTurnLook));
        if (woke.index() == 1) co_await start_extras();
      } else {
        co_await inbox->ready.notified();
      }
      continue;
    }
    tasks.ended();
    if (!end->result) throw std::runtime_error("worker panicked: " + end->failure);
    if (!*end->result) {
      DownloadError error = end->result->error();
      if (failure_meaning(error, FailureSite::Connection).action == FailureAction::Fail) {
        co_await stop_workers(*context, tasks, *inbox);
        co_return std::unexpected(error);
      }
      last_error = std::move(error);
    }
    if (all_written(*context)) {
      co_await stop_workers(*context, tasks, *inbox);
      co_return Result<void>{};
    }
    if (pacing) {
      // Connection 0 ended with work left: the others need not wait for it any longer.
      pacing = false;
      co_await start_extras();
    }
    if (tasks.running() > 0) continue;
    if (last_error) co_return std::unexpected(*last_error);
    tasks.start(std::nullopt, context, next_number++);
  }
}

}  // namespace download
