#include "engine/transfer/failure_meaning.h"

#include <algorithm>
#include <variant>

namespace download {
namespace {

using E = DownloadError;

bool retryable_service_refusal(const E::Refused& refused) {
  const auto* service = std::get_if<Refusal::Service>(&refused.refusal.value);
  if (!service) return false;
  switch (service->fault.kind) {
    case DebridErrorKind::HostDown: case DebridErrorKind::TooManyActive:
    case DebridErrorKind::TooManyRequests: case DebridErrorKind::ServiceDown:
      return true;
    default:
      return false;
  }
}

// An error page the proxy made itself refusing the request (403 from its access rules, 407 for a
// login it does not take): the proxy answers the same to every try. Its 5xx pages say it could not
// reach the server, which another try may do.
bool proxy_refusal(const DownloadError& error) {
  const auto* http = error.get_if<E::Http>();
  return http && http->error && http->error->proxy_status != 0 && http->error->proxy_status < 500;
}

// Whether another try of the same request may succeed.
bool worth_another_try(const DownloadError& error) {
  switch (error.kind()) {
    case E::Kind::Http: {
      const auto& e = error.get_if<E::Http>()->error;
      if (!e || proxy_refusal(error)) return false;
      using Stage = ClientError::Stage;
      return e->timeout || e->stage == Stage::Connect || e->stage == Stage::Request || e->stage == Stage::Body;
    }
    case E::Kind::Status: {
      const auto s = error.get_if<E::Status>()->status;
      return s == 500 || s == 502 || s == 504;
    }
    case E::Kind::Throttled:
    case E::Kind::ShortBody:
      return true;
    case E::Kind::FtpReply: {
      const auto c = error.get_if<E::FtpReply>()->code;
      return c == 421 || c == 425 || c == 426 || c == 450 || c == 451;
    }
    case E::Kind::Net:
      return error.get_if<E::Net>()->kind != NetKind::Tls;
    case E::Kind::Refused:
      return retryable_service_refusal(*error.get_if<E::Refused>());
    default:
      return false;
  }
}

// Errors of the file, the disk or the user that no connection can get past.
bool ends_the_download(const DownloadError& error) {
  switch (error.kind()) {
    case E::Kind::FileChanged: case E::Kind::NoRanges: case E::Kind::BadState: case E::Kind::Io:
    case E::Kind::NoSpace: case E::Kind::DiskFull: case E::Kind::TooBigForDrive: case E::Kind::Cancelled:
    case E::Kind::Adapter: case E::Kind::InUse: case E::Kind::DestinationUnavailable: case E::Kind::DriveGone:
    case E::Kind::PathTooLong: case E::Kind::ChecksumMismatch: case E::Kind::NoCertificates:
      return true;
    default:
      return false;
  }
}

bool is_refusal(const DownloadError& e) {
  if (const auto* http = e.get_if<E::Http>()) return http->error && http->error->stage == ClientError::Stage::Connect;
  if (const auto* status = e.get_if<E::Status>()) return status->status == 403;
  if (e.is<E::Throttled>()) return true;
  if (const auto* ftp = e.get_if<E::FtpReply>()) return ftp->code == 421 || ftp->code == 530;
  if (const auto* net = e.get_if<E::Net>()) return net->kind == NetKind::Connect;
  return false;
}

// A running connection: answers that say the address no longer leads to the file are re-asked at
// the original address; an expired link is given up; the rest is retried.
FailureAction connection_action(const DownloadError& e) {
  if (proxy_refusal(e)) return FailureAction::Reprobe;
  if (const auto* status = e.get_if<E::Status>()) {
    const auto s = status->status;
    return s == 401 || s == 403 || s == 404 || s == 410 || s == 416 ? FailureAction::Reprobe : FailureAction::Retry;
  }
  if (e.is<E::BotCheck>() || e.is<E::GotWebPage>()) return FailureAction::Reprobe;
  if (const auto* ftp = e.get_if<E::FtpReply>()) {
    const auto c = ftp->code;
    return c == 530 || c == 532 || c == 550 || c == 553 ? FailureAction::Reprobe : FailureAction::Retry;
  }
  if (const auto* refused = e.get_if<E::Refused>()) {
    return retryable_service_refusal(*refused) ? FailureAction::Retry : FailureAction::Reprobe;
  }
  if (e.is<E::LinkExpired>()) return FailureAction::Drop;
  return FailureAction::Retry;
}

}  // namespace

FailureMeaning failure_meaning(const DownloadError& error, FailureSite site) {
  FailureMeaning meaning;
  if (const auto* throttled = error.get_if<E::Throttled>()) meaning.server_wait = throttled->wait;
  if (site == FailureSite::FirstRequest) {
    meaning.action = worth_another_try(error) ? FailureAction::Retry : FailureAction::Fail;
    return meaning;
  }
  if (ends_the_download(error)) {
    meaning.action = FailureAction::Fail;
    return meaning;
  }
  // A connection lost or timed out after it was made is simply made again.
  if (const auto* net = error.get_if<E::Net>(); net && net->kind != NetKind::Connect) {
    meaning.action = FailureAction::Retry;
    return meaning;
  }
  meaning.refusal = is_refusal(error);
  meaning.action = connection_action(error);
  return meaning;
}

std::optional<std::chrono::milliseconds> next_retry_wait(std::chrono::milliseconds base, std::uint32_t retry,
                                                         std::uint32_t max_retries,
                                                         std::optional<std::chrono::milliseconds> server_wait) {
  using namespace std::chrono_literals;
  if (retry > max_retries) return std::nullopt;
  if (server_wait) return std::min<std::chrono::milliseconds>(*server_wait, 300s);
  if (retry <= 1) return 0ms;
  const std::uint32_t shift = std::min<std::uint32_t>(retry - 2, 10);
  const auto wait = base * (std::int64_t{1} << shift);
  return std::min<std::chrono::milliseconds>(wait, 30s);
}

}  // namespace download
