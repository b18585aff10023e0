// What a connection does after a failed attempt, as its meaning says (failure_meaning.h): learn a
// host's connection limit, follow an address that now leads elsewhere, give up, or retry with back-off.
#include "engine/transfer/internal/worker_failures.h"

#include "engine/transfer/hosts_table.h"
#include "engine/transfer/internal/transfer_context.h"
#include "engine/http/send_request.h"
#include "engine/transfer/internal/final_address_probe.h"

namespace download {
namespace {

FailureStep give_up(TransferContext& context, std::uint32_t number, DownloadError error, bool others) {
  if (error.is<DownloadError::Status>() && context.original) error = DownloadError::LinkExpired{};
  set_connection_failed(*context.shared, number, error);
  if (others) return EndQuietly{};
  return error;
}

struct Counts {
  std::size_t held = 0;
  std::size_t receiving = 0;
};

Counts holder_counts(TransferContext& context) {
  if (!context.shared->planner) throw std::logic_error("planner exists while workers run");
  return Counts{context.shared->planner->owned_count(), context.shared->planner->active_count()};
}

// Re-asks the original address; NextPass when the current address changed (here or meanwhile).
asio::awaitable<std::optional<FailureStep>> reprobe(TransferContext& context, std::uint32_t number,
                                                    std::uint64_t generation) {
  co_await context.reprobe_gate.lock();
  struct Unlock {
    AsyncGate& gate;
    ~Unlock() { gate.unlock(); }
  } unlock{context.reprobe_gate};
  if (current_request(context).generation != generation) {
    set_connection_reconnecting(*context.shared, number);
    co_return FailureStep{NextPass{}};
  }
  const auto now = std::chrono::steady_clock::now();
  if (context.last_reprobe && now - *context.last_reprobe < kReprobeSpacing) co_return std::nullopt;
  auto probed = co_await probe_final_address(context.options, context.original->address, context.original->headers,
                                             context.size, context.client, context.workers_token);
  if (!probed || probed->address.href() == current_request(context).address.href()) {
    context.last_reprobe = std::chrono::steady_clock::now();
    co_return std::nullopt;
  }
  const std::string host = probed->address.host().empty() ? "?" : std::string(probed->address.host());
  push_message(*context.shared, "The address stopped working; the original address now leads to " + host);
  http::HeaderList headers = std::move(probed->headers);
  auto body = request_body_for(context.options, context.redirects->contains(probed->address), headers);
  context.request.headers = std::move(headers);
  context.request.body = std::move(body);
  context.request.address = std::move(probed->address);
  ++context.request.generation;
  set_connection_reconnecting(*context.shared, number);
  co_return FailureStep{NextPass{}};
}

}  // namespace

asio::awaitable<FailureStep> handle_failure(TransferContext& context, std::uint32_t number, DownloadError error,
                                            FailureMeaning meaning, std::uint64_t generation,
                                            std::uint32_t& failures, std::uint64_t& progress_mark) {
  DownloadShared& shared = *context.shared;
  const Counts counts = holder_counts(context);
  const bool others = counts.held > 0;
  if (meaning.refusal && others && context.options.hosts_table) {
    const std::string host = host_of(current_request(context).address);
    auto limit = hosts::note_refusal(*context.options.hosts_table, host, static_cast<std::uint32_t>(counts.receiving));
    if (limit && counts.held >= *limit) {
      push_message(shared, connection_prefix(number) + host + " allows " + std::to_string(*limit) +
                               " connection(s) (learned)");
      set_connection_limited(shared, number, *limit, host);
      co_return EndQuietly{};
    }
  }
  switch (meaning.action) {
    case FailureAction::Reprobe: {
      if (!context.original) co_return give_up(context, number, std::move(error), others);
      auto step = co_await reprobe(context, number, generation);
      if (step) co_return std::move(*step);
      co_return give_up(context, number, std::move(error), others);
    }
    case FailureAction::Drop:
      co_return give_up(context, number, std::move(error), others);
    case FailureAction::Fail:
      co_return error;
    case FailureAction::Retry:
      break;
  }

  const std::uint64_t received = connection_bytes(shared, number);
  failures = received > progress_mark ? 1 : failures + 1;
  progress_mark = received;
  const auto wait =
      next_retry_wait(context.options.segment_retry_delay, failures, context.options.max_retries, meaning.server_wait);
  if (!wait) {
    const bool held = holder_counts(context).held > 0;
    set_connection_failed(shared, number, error);
    if (held) co_return EndQuietly{};
    co_return error;
  }
  push_message(shared, connection_prefix(number) + display_error(error) + "; retrying");
  set_connection_retrying(shared, number, error);
  if (wait->count() > 0 && !co_await rt::sleep_for(*wait, context.workers_token)) {
    co_return DownloadError(DownloadError::Cancelled{});
  }
  co_return NextPass{};
}

}  // namespace download
