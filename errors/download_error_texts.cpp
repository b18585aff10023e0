/*
 * Turns a download error into one sentence for the user. user_error_text visits the error's
 * variant and words the plain kinds itself; kinds with a detail structure of their own go on to
 * client_error_text, adapter_error_text, refusal_text, io_text or net_problem. The sentences are
 * templates run through fill, with the variable parts passed by name. Causes reported by the
 * system or the HTTP client go through clean_system_text before they are shown. No state is kept
 * between calls.
 */
#include "errors/error_texts.h"

#include "errors/internal/fill.h"
#include "engine/files/disk.h"

#include <boost/beast/http/status.hpp>
#include <fmt/format.h>

#include <type_traits>

namespace errors {
namespace {

using internal::fill;
using internal::ltr;

// Depends on the template parameter, so a static_assert on it fails only when its branch is
// instantiated, not as soon as the lambda is parsed.
template <class>
inline constexpr bool kAlwaysFalse = false;

// "404 Not Found"; a code without a standard reason phrase says so.
std::string status_text(std::uint16_t code) {
  namespace http = boost::beast::http;
  const http::status status = http::int_to_status(code);
  // Beast maps a code it doesn't know to unknown, so the number is printed from code, not from
  // status: 799 gives "799 <unknown status code>".
  if (status == http::status::unknown) return fmt::format("{} <unknown status code>", code);
  const auto reason = http::obsolete_reason(status);
  return fmt::format("{} {}", code, std::string_view(reason.data(), reason.size()));
}

// The translated problem alone, or with its cleaned cause in brackets.
std::string problem_with_cause(std::string_view problem, std::string_view cause) {
  // The problem is a template and is filled on its own; the joining pattern then takes the result
  // as a plain value. A cause that is empty after cleaning returns early, which avoids a trailing
  // "()". In English, a lost connection with the cause "reset" reads "the connection was lost
  // while receiving data (reset)".
  const std::string translated = fill(problem);
  const std::string cleaned = clean_system_text(cause);
  if (cleaned.empty()) return translated;
  return fill("{problem} ({cause})", {{"problem", translated}, {"cause", cleaned}});
}

// Returns an unfilled template: the caller has to pass it through fill, as problem_with_cause
// does. The views point at string literals, so they stay valid after the return.
std::string_view net_problem(download::NetKind kind) {
  switch (kind) {
    case download::NetKind::Connect: return "cannot connect to the server";
    case download::NetKind::Timeout: return "the server did not answer in time";
    case download::NetKind::Lost: return "the connection was lost while receiving data";
    case download::NetKind::Tls: return "the secure connection failed";
  }
  // Reached only by a value outside the listed kinds. The switch has no default, so a compiler
  // that warns about unhandled enumerators can point out a new kind.
  return "network error";
}

// The last branch takes whatever alternative is left, so a new kind of refusal needs its own
// branch above it or it will be reported as a folder.
std::string refusal_text(const download::Refusal& refusal) {
  using R = download::Refusal;
  return std::visit(
      [](const auto& r) -> std::string {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, R::Service>) {
          return service_error_text(r.service, r.fault);
        } else if constexpr (std::is_same_v<T, R::Drive>) {
          return fill(
              "Google Drive won't give this file now: {message} (signing in to Google in your browser often helps; "
              "otherwise, try again later)",
              {{"message", ltr(r.message)}});
        } else if constexpr (std::is_same_v<T, R::SignIn>) {
          return fill(
              "this Google Drive file needs you to sign in: sign in to Google in your browser, then download it from "
              "there");
        } else if constexpr (std::is_same_v<T, R::NoAccess>) {
          return fill("your Google account has no access to this file, or its owner turned off downloading");
        } else {
          return fill("this is a Google Drive folder, not a file");
        }
      },
      refusal.value);
}

std::string io_text(const std::shared_ptr<const IoError>& error) {
  std::string system;
  // The error's own message wins, and the code's generic text is used only when that message is
  // empty. A null pointer is never dereferenced and leaves the system text empty.
  if (error) system = error->message.empty() ? error->code.message() : error->message;
  return fill("disk error: {error}", {{"error", clean_system_text(system)}});
}

}  // namespace

// Picks the problem from the timeout flag and the stage, then tries the two proxy wordings, and
// last adds the final cause if it may be shown.
std::string client_error_text(const download::ClientError& error) {
  using Stage = download::ClientError::Stage;
  // Stays in place for a stage that no branch below names.
  std::string_view problem = "network error";
  // Tested before the stage, so a connect attempt that timed out reads as a server that did not
  // answer. The proxy cases below exclude timeouts for the same reason.
  if (error.timeout) {
    problem = "the server did not answer in time";
  } else if (error.stage == Stage::Connect) {
    problem = "cannot connect to the server";
  } else if (error.stage == Stage::Body || error.stage == Stage::Decode) {
    problem = "the connection was lost while receiving data";
  } else if (error.stage == Stage::Redirect) {
    problem = "too many redirects";
  } else if (error.stage == Stage::RedirectRefused) {
    problem = "the redirect was refused";
  }
  // A nonzero proxy_status means the proxy was reached and answered, so its status is shown
  // instead of a connection problem: 407 appears as "407 Proxy Authentication Required". This must
  // come before the next test, which would also match.
  if (error.stage == Stage::Connect && !error.timeout && !error.proxy.empty() && error.proxy_status != 0) {
    return fill("the proxy {proxy} refused the request ({status})",
                {{"proxy", ltr(error.proxy)}, {"status", ltr(status_text(error.proxy_status))}});
  }
  if (error.stage == Stage::Connect && !error.timeout && !error.proxy.empty()) {
    const std::string named = fill("cannot connect to the proxy {proxy}", {{"proxy", ltr(error.proxy)}});
    const std::string cause = error.causes.empty() ? std::string() : clean_system_text(error.causes.back());
    // The sentence in named is already filled, so it is joined here as a value; problem_with_cause
    // would run it through fill a second time as a template. A cause that quotes an address is
    // dropped, and the proxy is still named.
    if (cause.empty() || cause.find("://") != std::string::npos) return named;
    return fill("{problem} ({cause})", {{"problem", named}, {"cause", cause}});
  }
  // Guards the back() call below, which needs at least one cause.
  if (error.causes.empty()) return fill(problem);
  // A cause that quotes an address is left out: it may hold a signed link or a password.
  const std::string cause = clean_system_text(error.causes.back());
  if (cause.find("://") != std::string::npos) return fill(problem);
  return problem_with_cause(problem, cause);
}

// Also serves user_error_text for its Adapter kind. As in refusal_text, the final branch takes
// every alternative not tested above it, so a new one needs a branch of its own.
std::string adapter_error_text(const net::AdapterError& error) {
  using A = net::AdapterError;
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, A::Down>) {
          return fill("the network adapter {adapter} is not connected", {{"adapter", e.label}});
        } else if constexpr (std::is_same_v<T, A::Family>) {
          return fill("{ip} can't be reached through {adapter}: it has no address of that kind (IPv4 or IPv6)",
                      {{"ip", ltr(e.ip)}, {"adapter", e.label}});
        } else if constexpr (std::is_same_v<T, A::Unbound>) {
          return fill("a server on this computer sent the download elsewhere, which would not go through {adapter}",
                      {{"adapter", e.label}});
        } else {
          return fill("{what} can't go through a chosen network adapter ({adapter}) yet",
                      {{"what", ltr(e.what)}, {"adapter", e.label}});
        }
      },
      error.value);
}

// The branches must cover every alternative of the variant, which the final static_assert
// enforces. Their order doesn't matter, because each compares T with one exact type.
std::string user_error_text(const download::DownloadError& error) {
  using E = download::DownloadError;
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, E::Http>) {
          // Without client details there is no stage to judge by, so this gives the same general
          // text client_error_text starts from.
          return e.error ? client_error_text(*e.error) : fill("network error");
        } else if constexpr (std::is_same_v<T, E::Status>) {
          // A login scheme list is present only for some answers; with "Basic" and status 401 the
          // text ends "401 Unauthorized; it asks for a login (Basic)".
          if (!e.login.empty()) {
            return fill("the server answered {status}; it asks for a login ({schemes})",
                        {{"status", ltr(status_text(e.status))}, {"schemes", ltr(e.login)}});
          }
          return fill("the server answered {status}", {{"status", ltr(status_text(e.status))}});
        } else if constexpr (std::is_same_v<T, E::BotCheck>) {
          return fill("this site lets only browsers through; Alt+click the link");
        } else if constexpr (std::is_same_v<T, E::Throttled>) {
          return fill("the server is busy ({status}); try again later", {{"status", ltr(status_text(e.status))}});
        } else if constexpr (std::is_same_v<T, E::BadRange>) {
          return fill("the server sent an unexpected part of the file ({detail})", {{"detail", ltr(e.text)}});
        } else if constexpr (std::is_same_v<T, E::ShortBody>) {
          return fill("the connection closed before the part was complete");
        } else if constexpr (std::is_same_v<T, E::FileChanged>) {
          return fill("the file changed on the server");
        } else if constexpr (std::is_same_v<T, E::NoRanges>) {
          return fill("the server can't send parts of the file, so it can't be resumed");
        } else if constexpr (std::is_same_v<T, E::BadState>) {
          return fill("cannot resume: {detail}", {{"detail", ltr(e.text)}});
        } else if constexpr (std::is_same_v<T, E::Io>) {
          return io_text(e.error);
        } else if constexpr (std::is_same_v<T, E::NoSpace>) {
          const std::string needed = internal::size(e.needed);
          const std::string free = internal::size(e.free);
          // Taken from the constant itself, so the sentence follows if the margin is changed.
          const std::string reserve = internal::size(disk::kRoomMargin);
          return fill("not enough disk space: {needed} needed, {free} free (the last {reserve} of a drive are kept free)",
                      {{"needed", needed}, {"free", free}, {"reserve", reserve}});
        } else if constexpr (std::is_same_v<T, E::DiskFull>) {
          return fill("the disk is full");
        } else if constexpr (std::is_same_v<T, E::TooBigForDrive>) {
          // Only the file's size is computed; the 4 GB limit is part of the sentence, so another
          // limit would need a new text.
          const std::string size = internal::size(e.size);
          return fill("{size} is too big for this {file_system} drive (files up to 4 GB)",
                      {{"size", size}, {"file_system", ltr(e.file_system)}});
        } else if constexpr (std::is_same_v<T, E::Cancelled>) {
          return fill("cancelled");
        } else if constexpr (std::is_same_v<T, E::Adapter>) {
          return adapter_error_text(e.error);
        } else if constexpr (std::is_same_v<T, E::InUse>) {
          return fill("already being downloaded: {path}", {{"path", ltr(e.path.string())}});
        } else if constexpr (std::is_same_v<T, E::DestinationUnavailable>) {
          return fill("the folder {path} is not available (drive removed or network share offline?)",
                      {{"path", ltr(e.path.string())}});
        } else if constexpr (std::is_same_v<T, E::DriveGone>) {
          return fill("the drive or network share is no longer available");
        } else if constexpr (std::is_same_v<T, E::PathTooLong>) {
          return fill("the path or one of its names is too long for the file system: {path}", {{"path", ltr(e.path.string())}});
        } else if constexpr (std::is_same_v<T, E::GotWebPage>) {
          return fill("the server sent a web page instead of the file (sign-in needed or the link expired?)");
        } else if constexpr (std::is_same_v<T, E::RangesUnavailable>) {
          return fill("the server did not send the requested part");
        } else if constexpr (std::is_same_v<T, E::LinkExpired>) {
          return fill("the download link has expired (refresh the download address)");
        } else if constexpr (std::is_same_v<T, E::SlowConnection>) {
          return fill("much slower than the other connections; reconnecting");
        } else if constexpr (std::is_same_v<T, E::ChecksumMismatch>) {
          return fill("the file's {algorithm} checksum doesn't match (the data is kept; redownload it)",
                      {{"algorithm", ltr(e.algorithm)}});
        } else if constexpr (std::is_same_v<T, E::FtpReply>) {
          return fill("the FTP server answered {code} {reply}",
                      {{"code", ltr(std::to_string(e.code))}, {"reply", ltr(e.text)}});
        } else if constexpr (std::is_same_v<T, E::Net>) {
          return problem_with_cause(net_problem(e.kind), e.cause);
        } else if constexpr (std::is_same_v<T, E::Refused>) {
          return refusal_text(e.refusal);
        } else if constexpr (std::is_same_v<T, E::NoCertificates>) {
          return fill(
              "this computer has no certificates to check the server with: install the ca-certificates package, then "
              "try again");
        } else {
          // Instantiated only for an alternative without a branch above, so adding an error kind
          // without a text stops the build here.
          static_assert(kAlwaysFalse<T>, "every kind has a text");
        }
      },
      error.variant());
}

}  // namespace errors
