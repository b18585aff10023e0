#include "engine/transfer/failure_meaning.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace {

using namespace std::chrono_literals;
using download::ClientError;
using download::DownloadError;
using download::FailureAction;
using download::FailureSite;
using E = DownloadError;
using Stage = ClientError::Stage;

DownloadError client_failure(Stage stage, bool timeout) {
  return E::Http{std::make_shared<const ClientError>(ClientError{stage, timeout, "client error", {}})};
}

DownloadError proxy_answer(std::uint16_t status) {
  ClientError e{.stage = Stage::Connect, .text = "proxy error", .proxy = "127.0.0.1:3128", .proxy_status = status};
  return E::Http{std::make_shared<const ClientError>(std::move(e))};
}

DownloadError debrid_refusal(download::DebridErrorKind kind) {
  return E::Refused{download::Refusal{download::Refusal::Service{"Real-Debrid", download::DebridFault{kind, 0, ""}}}};
}

// Every retry loop asks this one table; each row is what the first request (or a single FTP
// stream) does and what a connection of a running transfer does with the same failure.
TEST(FailureMeaning, OneTableForEveryRetryLoop) {
  using download::DebridErrorKind;
  constexpr auto Retry = FailureAction::Retry;
  constexpr auto Reprobe = FailureAction::Reprobe;
  constexpr auto Drop = FailureAction::Drop;
  constexpr auto Fail = FailureAction::Fail;
  struct Case {
    const char* name;
    DownloadError error;
    FailureAction first;
    FailureAction connection;
    bool refusal;
  };
  const Case cases[] = {
      {"connect", client_failure(Stage::Connect, false), Retry, Retry, true},
      {"time-out", client_failure(Stage::Other, true), Retry, Retry, false},
      {"sending", client_failure(Stage::Request, false), Retry, Retry, false},
      {"body", client_failure(Stage::Body, false), Retry, Retry, false},
      {"decoding", client_failure(Stage::Decode, false), Fail, Retry, false},
      {"redirects", client_failure(Stage::Redirect, false), Fail, Retry, false},
      {"other client error", client_failure(Stage::Other, false), Fail, Retry, false},
      {"proxy's own 403", proxy_answer(403), Fail, Reprobe, true},
      {"proxy's own 407", proxy_answer(407), Fail, Reprobe, true},
      {"proxy could not reach the server (503)", proxy_answer(503), Retry, Retry, true},
      {"proxy's bad gateway (502)", proxy_answer(502), Retry, Retry, true},
      {"500", E::Status{500}, Retry, Retry, false},
      {"501", E::Status{501}, Fail, Retry, false},
      {"502", E::Status{502}, Retry, Retry, false},
      {"503", E::Status{503}, Fail, Retry, false},
      {"504", E::Status{504}, Retry, Retry, false},
      {"401", E::Status{401}, Fail, Reprobe, false},
      {"403", E::Status{403}, Fail, Reprobe, true},
      {"404", E::Status{404}, Fail, Reprobe, false},
      {"410", E::Status{410}, Fail, Reprobe, false},
      {"416", E::Status{416}, Fail, Reprobe, false},
      {"throttled", E::Throttled{429, std::nullopt}, Retry, Retry, true},
      {"bot check", E::BotCheck{}, Fail, Reprobe, false},
      {"web page", E::GotWebPage{}, Fail, Reprobe, false},
      {"short body", E::ShortBody{}, Retry, Retry, false},
      {"link expired", E::LinkExpired{}, Fail, Drop, false},
      {"ftp 421", E::FtpReply{421, ""}, Retry, Retry, true},
      {"ftp 425", E::FtpReply{425, ""}, Retry, Retry, false},
      {"ftp 426", E::FtpReply{426, ""}, Retry, Retry, false},
      {"ftp 450", E::FtpReply{450, ""}, Retry, Retry, false},
      {"ftp 451", E::FtpReply{451, ""}, Retry, Retry, false},
      {"ftp 530", E::FtpReply{530, ""}, Fail, Reprobe, true},
      {"ftp 550", E::FtpReply{550, ""}, Fail, Reprobe, false},
      {"net connect", E::Net{download::NetKind::Connect, ""}, Retry, Retry, true},
      {"net timeout", E::Net{download::NetKind::Timeout, ""}, Retry, Retry, false},
      {"net lost", E::Net{download::NetKind::Lost, ""}, Retry, Retry, false},
      {"net tls", E::Net{download::NetKind::Tls, ""}, Fail, Retry, false},
      {"host down", debrid_refusal(DebridErrorKind::HostDown), Retry, Retry, false},
      {"too many active", debrid_refusal(DebridErrorKind::TooManyActive), Retry, Retry, false},
      {"too many requests", debrid_refusal(DebridErrorKind::TooManyRequests), Retry, Retry, false},
      {"service down", debrid_refusal(DebridErrorKind::ServiceDown), Retry, Retry, false},
      {"not premium", debrid_refusal(DebridErrorKind::NotPremium), Fail, Reprobe, false},
      {"drive refusal", E::Refused{download::Refusal{download::Refusal::Folder{}}}, Fail, Reprobe, false},
      {"file changed", E::FileChanged{}, Fail, Fail, false},
      {"no ranges", E::NoRanges{}, Fail, Fail, false},
      {"disk full", E::DiskFull{}, Fail, Fail, false},
      {"no space", E::NoSpace{10, 5}, Fail, Fail, false},
      {"drive gone", E::DriveGone{}, Fail, Fail, false},
      {"checksum", E::ChecksumMismatch{"SHA-256"}, Fail, Fail, false},
      {"no certificates", E::NoCertificates{}, Fail, Fail, false},
      {"cancelled", E::Cancelled{}, Fail, Fail, false},
      {"io", disk::error_from_io(std::error_code(EIO, std::system_category())), Fail, Fail, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(download::failure_meaning(c.error, FailureSite::FirstRequest).action, c.first);
    const auto connection = download::failure_meaning(c.error, FailureSite::Connection);
    EXPECT_EQ(connection.action, c.connection);
    EXPECT_EQ(connection.refusal, c.refusal);
  }
}

TEST(FailureMeaning, ServerWaitComesWithTheThrottle) {
  const DownloadError busy = E::Throttled{503, 120'000ms};
  for (const auto site : {FailureSite::FirstRequest, FailureSite::Connection}) {
    EXPECT_EQ(download::failure_meaning(busy, site).server_wait, 120'000ms);
  }
  EXPECT_FALSE(download::failure_meaning(E::Status{500}, FailureSite::FirstRequest).server_wait);
}

TEST(FailureMeaning, RetryWaitsAndTheLastTry) {
  struct Case {
    std::uint32_t retry;
    std::uint32_t max;
    std::optional<std::chrono::milliseconds> server;
    std::optional<std::chrono::milliseconds> want;
  };
  const Case cases[] = {
      {1, 50, std::nullopt, 0ms},      {2, 50, std::nullopt, 1000ms},  {3, 50, std::nullopt, 2000ms},
      {6, 50, std::nullopt, 16000ms},  {7, 50, std::nullopt, 30000ms}, {40, 50, std::nullopt, 30000ms},
      {2, 50, 120s, 120s},             {2, 50, 900s, 300s},
      {5, 5, std::nullopt, 8000ms},    {6, 5, std::nullopt, std::nullopt}, {6, 5, 10s, std::nullopt},
      {1, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "retry " << c.retry << " of " << c.max);
    EXPECT_EQ(download::next_retry_wait(1000ms, c.retry, c.max, c.server), c.want);
  }
}

}  // namespace
