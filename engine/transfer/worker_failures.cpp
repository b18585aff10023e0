// What a connection does after a failed attempt, as its meaning says (failure_meaning.h): learn a
// host's connection limit, follow an address that now leads elsewhere, give up, or retry with back-off.
#include "engine/transfer/internal/worker_failures.h"

#include "engine/transfer/hosts_table.h"
#include "engine/transfer/internal/transfer_context.h"
#include "engine/http/send_request.h"
#include "engine/transfer/internal/final_address_probe.h"

#include <algorithm>
#include <variant>
#include <vector>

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

// The failure was one to reach the server at all, not an answer of it.
bool failed_to_connect(const DownloadError& error) {
  if (const auto* http = error.get_if<DownloadError::Http>()) {
    return http->error && http->error->stage == ClientError::Stage::Connect;
  }
  if (const auto* net = error.get_if<DownloadError::Net>()) return net->kind == NetKind::Connect;
  return false;
}

// The other connections receiving at this moment: each one's bytes and failed attempts so far.
struct ReceivingOther {
  std::uint32_t number = 0;
  std::uint64_t received = 0;
  std::uint64_t failures = 0;
};

std::vector<ReceivingOther> receiving_others(TransferContext& context, std::uint32_t number) {
  std::vector<ReceivingOther> out;
  for (const auto& c : context.shared->progress.connections) {
    if (c.number == number || !std::holds_alternative<ConnectionState::Receiving>(c.state.value)) continue;
    out.push_back({c.number, c.received, context.failed_attempts[c.number]});
  }
  return out;
}

// A server that turns a connection away while the download's other connections go on receiving
// allows no more; when the others lose their connections too, the server went away (and may come
// back meanwhile: a connection that had to connect again proves nothing), and nothing is learned.
// Watches the others for a moment; nothing when the download was stopped meanwhile.
asio::awaitable<std::optional<bool>> others_keep_receiving(TransferContext& context, std::uint32_t number) {
  const std::vector<ReceivingOther> before = receiving_others(context, number);
  if (before.empty()) co_return false;
  if (!co_await rt::sleep_for(kOutageWatch, context.workers_token)) co_return std::nullopt;
  for (const ReceivingOther& now : receiving_others(context, number)) {
    const auto was = std::ranges::find(before, now.number, &ReceivingOther::number);
    if (was != before.end() && now.failures == was->failures && now.received > was->received) co_return true;
  }
  co_return false;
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
  ++context.failed_attempts[number];
  const Counts counts = holder_counts(context);
  bool others = counts.held > 0;
  if (meaning.refusal && others && context.options.hosts_table) {
    bool limiting = true;
    Counts now = counts;
    if (failed_to_connect(error)) {
      const std::optional<bool> keep = co_await others_keep_receiving(context, number);
      if (!keep) co_return DownloadError(DownloadError::Cancelled{});
      limiting = *keep;
      now = holder_counts(context);
      others = now.held > 0;
    }
    const std::string host = host_of(current_request(context).address);
    auto limit = limiting ? hosts::note_refusal(*context.options.hosts_table, host,
                                                static_cast<std::uint32_t>(now.receiving))
                          : std::nullopt;
    if (limit && now.held >= *limit) {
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
