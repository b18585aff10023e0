/*
 * Exchanges a hoster link for a direct download address through the account's service. unlock_link
 * picks the branch for the service; each branch gets a token, makes its calls and passes the
 * resulting address through usable_direct_link before returning it. Errors marked unsupported
 * become NotHandled by way of from_error, which sets "this service doesn't take the link" apart
 * from a real failure. Calls to AllDebrid and Premiumize also report their error kinds to the
 * hub's rate keeper, so a rate limit can hold off later requests.
 */
#include "debrid/unlock_link.h"

#include <asio/ip/address.hpp>

#include <algorithm>

#include "debrid/alldebrid_answer.h"
#include "debrid/premiumize_answer.h"
#include "debrid/realdebrid_client.h"
#include "engine/http/send_request.h"

namespace debrid {

namespace {

using C = DebridErrorKind::Code;
// Counted from the answer to the unlock call. A status check past this point that still finds the
// link unready ends with ServiceDown.
constexpr auto kDelayedLimit = std::chrono::seconds(600);

// True for loopback, unspecified, private and link-local addresses, and for IPv4 addresses
// starting with 0.
bool local_ip(const asio::ip::address& ip) {
  if (ip.is_loopback() || ip.is_unspecified()) return true;
  if (ip.is_v4()) {
    const auto b = ip.to_v4().to_bytes();
    // The mask keeps the upper four bits, which matches 172.16 to 172.31: 20 & 0xF0 is 16, while
    // 32 & 0xF0 is 32.
    return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 169 && b[1] == 254) || b[0] == 0;
  }
  const auto v6 = ip.to_v6();
  if (v6.is_v4_mapped()) return local_ip(asio::ip::make_address_v4(asio::ip::v4_mapped, v6));
  const auto b = v6.to_bytes();
  // The mask ignores the lowest bit of the first byte, so both fc and fd match: the unique local
  // range fc00::/7.
  return v6.is_link_local() || (b[0] & 0xFE) == 0xFC;
}

bool blank(std::string_view s) {
  return std::ranges::all_of(s, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; });
}

// An empty name counts as blank too, since all_of holds for no characters. A kept name is returned
// unchanged, with its outer white space.
std::optional<std::string> kept_name(const std::optional<std::string>& name) {
  if (!name || blank(*name)) return std::nullopt;
  return name;
}
// Zero and negative sizes mean "unknown" to the caller; the test also keeps a negative value from
// turning into a huge unsigned one.
std::optional<std::uint64_t> kept_size(std::int64_t size) {
  if (size < 1) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

DebridError no_file() { return DebridErrorKind::other(std::string(kNoFile)); }

UnlockOutcome from_error(DebridError error) {
  if (error.is_unsupported()) return NotHandled{};
  return error;
}

asio::awaitable<UnlockOutcome> realdebrid_branch(AccountClient& account, const std::string& link, rt::CancelToken cancel) {
  auto token = co_await account.access_token(false, cancel);
  if (!token) co_return from_error(std::move(token.error()));
  auto answer = co_await realdebrid::unrestrict_link(*token, account.hub(), link, cancel);
  const bool renewable = std::holds_alternative<OauthCredential>(account.credential());
  // Only an OAuth credential can be renewed, so other credentials report SignIn at once. The
  // renewed token gets a single retry, and a second SignIn is final, which rules out an endless
  // loop.
  if (!answer && renewable && answer.error().kind && answer.error().kind->code == C::SignIn) {
    token = co_await account.access_token(true, cancel);
    if (!token) co_return from_error(std::move(token.error()));
    answer = co_await realdebrid::unrestrict_link(*token, account.hub(), link, cancel);
  }
  if (!answer) co_return from_error(std::move(answer.error()));
  auto address = answer->download ? usable_direct_link(account.hub(), *answer->download) : std::nullopt;
  if (!address) co_return no_file();
  UnlockedLink out{.size = kept_size(answer->filesize), .address = std::move(*address), .name = kept_name(answer->filename)};
  // Without a positive count the connections field keeps its default.
  if (answer->chunks > 0) out.connections = static_cast<std::uint32_t>(answer->chunks);
  co_return out;
}

// One authorized AllDebrid call. The reader sets the record type: the return type is the value
// type of what `read` yields for a JSON value, so the unlock and delayed calls share this code.
template <class Reader>
asio::awaitable<std::expected<typename decltype(std::declval<Reader>()(std::declval<const json::Value&>()))::value_type,
                              DebridError>>
alldebrid_call(AccountClient& account, const std::string& token, std::string path,
               std::vector<std::pair<std::string, std::string>> form, rt::CancelToken cancel, Reader read) {
  auto request = post_form(account.hub(), account.hub().alldebrid + path, form);
  if (!request) co_return std::unexpected(DebridError(DebridErrorKind::of(C::ServiceDown)));
  add_bearer(*request, token);
  auto reply = co_await call_service(std::move(*request), account.hub(), ServiceKind::all_debrid, cancel);
  if (!reply) co_return std::unexpected(DebridError(std::move(reply.error())));
  std::optional<std::chrono::seconds> retry;
  // The service's number is unsigned and unbounded; the cap of 2^30 seconds keeps the cast to a
  // signed count in range.
  if (reply->retry_after) retry = std::chrono::seconds(static_cast<std::int64_t>(std::min<std::uint64_t>(*reply->retry_after, 1u << 30)));
  auto record = alldebrid::read_answer(reply->status, *reply->body, retry, read);
  // An error may carry no kind, so it is checked before being dereferenced.
  if (!record && record.error().kind) {
    account.hub().rates.hold_off_after_rate_limit(ServiceKind::all_debrid, *record.error().kind, account.hub().now());
  }
  co_return record;
}

asio::awaitable<UnlockOutcome> alldebrid_branch(AccountClient& account, const std::string& link, UnlockReport& report,
                                                rt::CancelToken cancel) {
  auto token = co_await account.access_token(false, cancel);
  if (!token) co_return from_error(std::move(token.error()));
  std::vector<std::pair<std::string, std::string>> unlock_form{{std::string("link"), link}};
  auto unlock = co_await alldebrid_call(account, *token, std::string("v4/link/unlock"), std::move(unlock_form), cancel,
                                        alldebrid::read_unlock);
  if (!unlock) co_return from_error(std::move(unlock.error()));
  std::string direct = unlock->link;
  // A delayed id means the direct link isn't ready yet. The loop asks for it by that id until
  // status 2 brings the link, status 3 ends the wait as FileUnavailable, or the limit has passed.
  if (unlock->delayed) {
    const auto deadline = account.hub().now() + kDelayedLimit;
    for (;;) {
      std::vector<std::pair<std::string, std::string>> delayed_form{{std::string("id"), std::to_string(*unlock->delayed)}};
      auto delayed = co_await alldebrid_call(account, *token, std::string("v4/link/delayed"), std::move(delayed_form),
                                             cancel, alldebrid::read_delayed);
      if (!delayed) co_return delayed.error();
      if (delayed->status == 2) {
        direct = delayed->link.value_or("");
        break;
      }
      if (delayed->status == 3) co_return DebridError(DebridErrorKind::of(C::FileUnavailable));
      if (account.hub().now() >= deadline) co_return DebridError(DebridErrorKind::of(C::ServiceDown));
      const std::int64_t left = std::max<std::int64_t>(delayed->time_left, 0);
      if (report) report("AllDebrid is preparing the link (about " + std::to_string(left) + " s)");
      // Waits a quarter of the estimate, but at least 5 s, so checks neither crowd together nor
      // trust the estimate fully. With 60 s left the pause is 15 s, slept as 10 and 5; with 8 s
      // left it is 5 s.
      auto pause = std::chrono::seconds(std::max<std::int64_t>(left / 4, 5));
      // sleep_or_cancel waits at most 10 s at a time.
      while (pause > std::chrono::seconds(0)) {
        const auto step = std::min<std::chrono::seconds>(pause, std::chrono::seconds(10));
        if (!co_await download::sleep_or_cancel(step, cancel)) co_return DebridError(DebridErrorKind::other("cancelled"));
        pause -= step;
      }
    }
  }
  auto address = usable_direct_link(account.hub(), direct);
  if (!address) co_return no_file();
  co_return UnlockedLink{.size = kept_size(unlock->filesize), .address = std::move(*address), .name = kept_name(unlock->filename)};
}

asio::awaitable<UnlockOutcome> premiumize_branch(AccountClient& account, const std::string& link, rt::CancelToken cancel) {
  auto token = co_await account.access_token(false, cancel);
  if (!token) co_return from_error(std::move(token.error()));
  auto request = post_form(account.hub(), account.hub().premiumize + "transfer/directdl", {{"src", link}});
  if (!request) co_return DebridError(DebridErrorKind::of(C::ServiceDown));
  add_bearer(*request, *token);
  auto reply = co_await call_service(std::move(*request), account.hub(), ServiceKind::premiumize, cancel);
  if (!reply) co_return DebridError(std::move(reply.error()));
  std::optional<std::chrono::seconds> retry;
  if (reply->retry_after) retry = std::chrono::seconds(static_cast<std::int64_t>(std::min<std::uint64_t>(*reply->retry_after, 1u << 30)));
  auto answer = premiumize::read_answer(reply->status, *reply->body, retry, premiumize::read_direct_dl);
  if (!answer) {
    if (answer.error().kind) account.hub().rates.hold_off_after_rate_limit(ServiceKind::premiumize, *answer.error().kind, account.hub().now());
    co_return from_error(std::move(answer.error()));
  }
  // One link must give one file. With none or several there is no single address to return, so
  // both cases end as no_file.
  if (answer->content.size() != 1) co_return no_file();
  const auto& entry = answer->content.front();
  auto address = usable_direct_link(account.hub(), entry.link);
  if (!address) co_return no_file();
  // The name is the part after the last slash: "a/b.mkv" gives "b.mkv". A path ending in a slash
  // leaves an empty name, which kept_name drops.
  const auto slash = entry.path.rfind('/');
  std::optional<std::string> name = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
  co_return UnlockedLink{.size = kept_size(entry.size), .address = std::move(*address), .name = kept_name(name)};
}

}  // namespace

// Returns the parsed address only for http and https, and nothing when the text doesn't parse or
// the host is refused.
std::optional<url::Url> usable_direct_link(const ServiceHub& hub, std::string_view text) {
  auto address = url::Url::parse(text);
  if (!address) return std::nullopt;
  if (address->scheme() != "https" && address->scheme() != "http") return std::nullopt;
  // This setting skips the host checks below, but the scheme rule above still applies.
  if (hub.allow_local_links) return std::move(*address);
  // Without its brackets an IPv6 literal can be read by make_address; with them it would fail to
  // parse and skip the local_ip test.
  const auto host = address->host_unbracketed();
  if (host.empty()) return std::nullopt;
  std::string lower(host);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "localhost" || lower.ends_with(".localhost")) return std::nullopt;
  asio::error_code ec;
  const auto ip = asio::ip::make_address(std::string(host), ec);
  // An error code here means the host is a name rather than an IP literal, so local_ip has nothing
  // to judge.
  if (!ec && local_ip(ip)) return std::nullopt;
  return std::move(*address);
}

// `link` and `report` are taken by value and live in this coroutine's frame, which keeps the
// references given to the branches valid across their suspensions. `account` is a reference, so
// the caller must keep it alive until the coroutine ends.
asio::awaitable<UnlockOutcome> unlock_link(AccountClient& account, std::string link, UnlockReport report,
                                           rt::CancelToken cancel) {
  // An already cancelled token ends here, before a token is fetched or a request is sent.
  if (cancel.is_cancelled()) co_return Cancelled{};
  UnlockOutcome outcome;
  switch (account.service()) {
    case ServiceKind::real_debrid: outcome = co_await realdebrid_branch(account, link, cancel); break;
    case ServiceKind::all_debrid: outcome = co_await alldebrid_branch(account, link, report, cancel); break;
    case ServiceKind::premiumize: outcome = co_await premiumize_branch(account, link, cancel); break;
  }
  // A request cut short by the token ends as cancelled, whatever error it turned into.
  if (cancel.is_cancelled() && !std::holds_alternative<UnlockedLink>(outcome)) co_return Cancelled{};
  co_return outcome;
}

}  // namespace debrid
