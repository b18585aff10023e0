/*
 * Loads the file hosts that each account's service takes into the registry, and repeats this until
 * cancelled. fetch_hosts picks request and reader by service and brings the differing answers to
 * one form, a list of names or a DebridError. refresh_host_lists calls it for one account after
 * another and stores what loaded; keep_host_lists_fresh repeats that run and sets the next pause
 * by its result.
 */
#include "debrid/host_lists.h"

#include <algorithm>

#include "core/json_read.h"
#include "core/json_value.h"
#include "core/runtime.h"
#include "debrid/account_routing.h"
#include "debrid/alldebrid_answer.h"
#include "debrid/ask_service.h"
#include "debrid/premiumize_answer.h"
#include "debrid/realdebrid_client.h"

namespace debrid {

namespace {

// For a body that is itself a JSON array of texts, with no envelope or status word around it.
std::expected<std::vector<std::string>, json::Error> read_host_array(std::string_view body) {
  auto value = json::parse(body);
  if (!value) return std::unexpected(std::move(value.error()));
  return json::read::list(*value, json::read::text);
}

asio::awaitable<std::expected<std::vector<std::string>, DebridError>> fetch_hosts(AccountClient& account, rt::CancelToken cancel) {
  ServiceHub& hub = account.hub();
  switch (account.service()) {
    case ServiceKind::real_debrid: {
      auto request = get(hub, hub.realdebrid_rest + "hosts/domains");
      // Checked here because the request is dereferenced on the next line; ask, used for the other
      // services, takes the optional and gives the same ServiceDown itself.
      if (!request) co_return std::unexpected(DebridError(DebridErrorKind::of(DebridErrorKind::Code::ServiceDown)));
      co_return co_await realdebrid::call(std::move(*request), hub, cancel, read_host_array);
    }
    case ServiceKind::all_debrid: {
      // The list is public: no token. A busy answer (429 or 503) holds AllDebrid off like any other.
      auto domains = co_await ask(hub, get(hub, hub.alldebrid + "v4/hosts/domains"), ServiceKind::all_debrid, cancel,
                                  [](const ServiceReply& r) {
                                    return alldebrid::read_answer(r.status, *r.body, retry_of(r), alldebrid::read_domains);
                                  });
      if (!domains) co_return std::unexpected(std::move(domains.error()));
      co_return std::move(domains->hosts);
    }
    // Premiumize continues below the switch, as its list is asked for with the account's token.
    case ServiceKind::premiumize: break;
  }
  auto token = co_await account.access_token(false, cancel);
  if (!token) co_return std::unexpected(std::move(token.error()));
  auto request = get(hub, hub.premiumize + "services/list");
  auto services = co_await ask(account, std::move(request), *token, ServiceKind::premiumize, cancel,
                               [](const ServiceReply& r) {
                                 return premiumize::read_answer(r.status, *r.body, retry_of(r), premiumize::read_services);
                               });
  if (!services) co_return std::unexpected(std::move(services.error()));
  co_return premiumize::hosts_from_services(*services);
}

}  // namespace

asio::awaitable<std::optional<HostListFailure>> refresh_host_lists(AccountRegistry& registry, rt::CancelToken cancel) {
  std::optional<HostListFailure> first;
  for (const auto& account : registry.accounts()) {
    auto hosts = co_await fetch_hosts(*account, cancel);
    if (hosts) {
      // Reached only with a loaded list, so a failure never overwrites the hosts already in the
      // registry.
      registry.set_hosts(account->id(), std::move(*hosts));
    } else if (!first) {
      // Later failures of the same run are dropped, but the loop goes on, so one failing account
      // doesn't keep the others from being refreshed.
      first = HostListFailure{account->service(), std::move(hosts.error())};
    }
  }
  co_return first;
}

asio::awaitable<void> keep_host_lists_fresh(std::shared_ptr<AccountRegistry> registry, RefreshPacing pacing,
                                            std::function<void(const HostListFailure&)> failed, rt::CancelToken cancel) {
  auto retry = pacing.first_retry;
  while (!cancel.is_cancelled()) {
    auto failure = co_await refresh_host_lists(*registry, cancel);
    std::chrono::steady_clock::duration pause = pacing.refresh;
    if (failure) {
      // A cancel during the run makes its requests fail as well; the loop ends here without
      // reporting that as a failure.
      if (cancel.is_cancelled()) co_return;
      if (failed) failed(*failure);
      // The current step is used before it doubles. With the default pacing the pauses are 1, 2,
      // 4, 8, 16, 32 and then 60 minutes, since 64 is cut to longest_retry. One failed account is
      // enough to repeat the run for all of them after this pause.
      pause = retry;
      retry = std::min(retry * 2, pacing.longest_retry);
    } else {
      // The next failure starts again from the shortest pause.
      retry = pacing.first_retry;
    }
    if (!co_await rt::sleep_for(pause, cancel)) co_return;
  }
}

std::string host_list_failure_text(const HostListFailure& failure) {
  return "debrid host lists: " + std::string(service_display_name(failure.service)) + ": " +
         display_error_kind(failure.error.as_kind());
}

}  // namespace debrid
