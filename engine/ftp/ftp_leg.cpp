// The FTP forms of the segmented transfer's steps: connection 0's first stream, a stream per
// segment, chunks of either kind of body, and the FTP checks of a resume.
#include "engine/ftp/internal/ftp_leg.h"

#include "engine/http/send_request.h"
#include "engine/transfer/failure_meaning.h"

#include <utility>

namespace download {
namespace {

// Codes of a server that does not do REST (500 syntax error, 501 bad argument, 502 not
// implemented, 504 not for that argument); 503 (bad sequence) is not one of them.
bool refuses_restarts(const DownloadError& error) {
  const auto* reply = error.get_if<DownloadError::FtpReply>();
  if (!reply) return false;
  return reply->code == 500 || reply->code == 501 || reply->code == 502 || reply->code == 504;
}

}  // namespace

std::optional<ftp::Transfer> take_first_stream(TransferContext& context, std::uint32_t number) {
  if (!context.ftp || number != 0) return std::nullopt;
  std::lock_guard lock(context.ftp->first_lock);
  std::optional<ftp::Transfer> out = std::move(context.ftp->first);
  context.ftp->first.reset();
  return out;
}

asio::awaitable<Result<ftp::Transfer>> open_ftp_segment(TransferContext& context, std::uint64_t start) {
  auto opened = co_await ftp::open_stream(*context.runtime, context.ftp->target, context.size, start,
                                          context.workers_token);
  if (!opened) {
    if (start != 0 && refuses_restarts(opened.error()) && context.ranges_state.load() != kRangesServed) {
      note_ranges(context, false);
      co_return std::unexpected(DownloadError(DownloadError::NoRanges{}));
    }
    co_return std::unexpected(opened.error());
  }
  if (start != 0) {
    note_ranges(context, true);
    context.start_more.notify_one();
  }
  co_return std::move(opened->transfer);
}

asio::awaitable<Result<bool>> next_body_chunk(BodyRef body, std::string& into, rt::CancelToken token) {
  if (auto* const* answer = std::get_if<Answer*>(&body)) {
    co_return co_await next_chunk_or_cancel(**answer, into, token);
  }
  co_return co_await std::get<ftp::Transfer*>(body)->next_chunk(into, token);
}

asio::awaitable<Result<std::shared_ptr<FtpLeg>>> check_ftp_resume(rt::Runtime& runtime, const url::Url& address,
                                                                  const http::HeaderList& headers,
                                                                  const DownloadOptions& options,
                                                                  const state::ResumeState& record,
                                                                  std::shared_ptr<server::ServerState> server,
                                                                  rt::CancelToken token) {
  auto target = ftp::parse_address(address, headers, options);
  if (!target) co_return std::unexpected(target.error());
  if (server) (*target)->server = std::move(server);
  auto leg = std::make_shared<FtpLeg>(*target);
  auto facts = co_await ftp::probe_and_park(runtime, *target, token);
  if (!facts) {
    if (failure_meaning(facts.error(), FailureSite::FirstRequest).action != FailureAction::Retry) {
      co_return std::unexpected(facts.error());
    }
    co_return leg;  // the server can't be asked now; the transfer will find out
  }
  const auto& saved_time = record.validators.last_modified;
  if (facts->modified && !options.ignore_last_modified && saved_time && facts->modified->http_date != *saved_time) {
    co_return std::unexpected(DownloadError(DownloadError::FileChanged{}));
  }
  if (facts->size && *facts->size != record.size) {
    co_return std::unexpected(DownloadError(DownloadError::FileChanged{}));
  }
  co_return leg;
}

}  // namespace download
