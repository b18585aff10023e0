/*
 * Builds the state that a download's connections share and holds small helpers that read or update
 * it. The first verdict on ranges settles ranges_state; a later call to note_ranges only publishes
 * it again.
 */
#include "engine/transfer/internal/transfer_context.h"

#include <algorithm>

namespace download {

ContextRef new_transfer_context(rt::Runtime& runtime, DownloadOptions options,
                                std::shared_ptr<DownloadShared> shared, const rt::CancelToken& download_token,
                                PartFileRef part, std::filesystem::path target, std::uint64_t size) {
  auto context = std::make_shared<TransferContext>();
  // Only the address is kept, so the runtime must outlive the context.
  context->runtime = &runtime;
  context->options = std::move(options);
  context->shared = std::move(shared);
  context->workers_token = download_token.child();
  context->redirects = std::make_shared<RedirectSet>();
  context->part = std::move(part);
  context->target = std::move(target);
  context->size = size;
  return context;
}

CurrentRequest current_request(TransferContext& context) {
  return context.request;
}

std::uint32_t connection_option(const DownloadOptions& options) {
  return std::clamp<std::uint32_t>(options.connections, 1, kMaxConnections);
}

std::uint8_t note_ranges(TransferContext& context, bool served) {
  std::uint8_t expected = kRangesUndecided;
  // The exchange succeeds only while the state is undecided, and then leaves expected as it was;
  // otherwise it loads the standing state into expected. A call with served false after
  // kRangesServed therefore changes nothing, shows Yes and returns kRangesServed.
  context.ranges_state.compare_exchange_strong(expected, served ? kRangesServed : kRangesRefused);
  // The progress shows the state that stands: the first answer's word, not a later contrary one.
  const bool stands = expected == kRangesUndecided ? served : expected == kRangesServed;
  context.shared->progress.resumable = stands ? ResumeCapability::Yes : ResumeCapability::No;
  context.shared->publish();
  return expected;
}

// Numbers count from 0 inside, so 0 reads "Connection 1: ".
std::string connection_prefix(std::uint32_t number) { return "Connection " + std::to_string(number + 1) + ": "; }

std::string host_of(const url::Url& address) { return std::string(address.host()); }

}  // namespace download
