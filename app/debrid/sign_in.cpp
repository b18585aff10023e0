/*
 * Obtains a debrid credential on a worker thread and reports each step through a mutex-guarded
 * slot. Both kinds of sign-in set a first state, start a detached worker with a small runtime of
 * its own, and meet in the same account check, which turns the credential into the texts the
 * record keeps. Errors travel back as strings, and an empty one stands for a stop, so a worker
 * ends in SignedIn, Failed or Idle. The stop flag is looked at by the browser flow alone.
 */
#include "app/debrid/sign_in.h"
#include "errors/error_texts.h"

#include <cstdlib>
#include <thread>

#include "texts/ui_language.h"
#include "core/runtime.h"
#include "debrid/account_check.h"
#include "debrid/sign_in_requests.h"
#include "debrid/transfer_paths.h"
#include "i18n/placeholders.h"

namespace app_debrid {

namespace {

using Outcome = std::expected<SignedIn, std::string>;  // an empty error: stopped

// The unsupported case is settled first because the other text dereferences the error's kind.
std::string service_error_text(debrid::ServiceKind service, const debrid::DebridError& error) {
  if (error.is_unsupported()) return std::string(i18n::tr("not supported by this service"));
  return errors::service_error_text(debrid::service_display_name(service), *error.kind);
}

std::string status_text(const debrid::AccountInfo& info) {
  if (!info.premium) return std::string(i18n::tr("free account: links need premium"));
  if (!info.seconds_left) return std::string(i18n::tr("premium"));
  // Whole days, rounded down: 200000 seconds give 2, and anything under 86400 gives 0.
  const std::string days = std::to_string(*info.seconds_left / 86400);
  return intl::fill_placeholders(i18n::tr("premium, {days} days left"), {{"days", days}});
}

// Asks the service whose account the credential opens, and writes what the record keeps.
asio::awaitable<Outcome> finish_sign_in(const SignInSetup& setup, std::shared_ptr<debrid::ServiceHub> hub,
                                        debrid::Credential credential) {
  set_sign_in_state(*setup.slot, Checking{}, setup.repaint);
  auto info = co_await debrid::fetch_debrid_account(hub, setup.service, credential, debrid::unix_now(), {});
  if (!info) co_return std::unexpected(service_error_text(setup.service, info.error()));
  co_return SignedIn{.user = info->user, .state = status_text(*info), .secret = debrid::credential_text(credential)};
}

asio::awaitable<Outcome> browser_flow(const SignInSetup& setup, rt::Runtime& runtime) {
  auto hub = setup.make_hub(runtime);
  if (!hub) co_return std::unexpected(hub.error());
  auto start = co_await debrid::begin_sign_in(**hub, setup.service, {});
  if (!start) co_return std::unexpected(service_error_text(setup.service, start.error()));
  const auto now = std::chrono::steady_clock::now();
  // Two caps keep the deadline representable: 2^40 bounds the unsigned value before the signed
  // cast, and `longest` keeps `now` plus the lifetime from passing the clock's largest time point.
  // An expires_in of 900 passes both and ends the code 15 minutes from now.
  const auto longest = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::time_point::max() - now);
  const auto expires_at = now + std::min<std::chrono::seconds>(std::chrono::seconds(static_cast<std::int64_t>(
                                                                    std::min<std::uint64_t>(start->expires_in, 1ull << 40))),
                                                                longest);
  set_sign_in_state(*setup.slot, ShowCode{.code = start->code, .url = start->url, .expires_at = expires_at}, setup.repaint);
  if (setup.open_page && debrid::sign_in_page_allowed(setup.service, start->url)) setup.open_page(start->url);
  for (;;) {
    // Checked once a round, so a stop during the sleep or the poll counts only when the loop comes
    // round again. The empty error makes it end as Idle, not Failed.
    if (setup.stop && *setup.stop) co_return std::unexpected(std::string());
    if (std::chrono::steady_clock::now() >= expires_at) co_return std::unexpected(std::string(i18n::tr("the code expired: sign in again")));
    // An interval of 0 is raised to 1 second, so the loop can't poll without a pause.
    co_await rt::sleep_for(std::chrono::seconds(std::max<std::uint64_t>(start->interval, 1)));
    debrid::SignInPoll poll = co_await debrid::poll_sign_in(**hub, *start, {});
    // A poll that holds neither a credential nor an error leaves the loop waiting for the user.
    if (auto* credential = std::get_if<debrid::Credential>(&poll)) co_return co_await finish_sign_in(setup, *hub, *credential);
    if (auto* error = std::get_if<debrid::DebridError>(&poll)) co_return std::unexpected(service_error_text(setup.service, *error));
  }
}

asio::awaitable<Outcome> token_flow(const SignInSetup& setup, rt::Runtime& runtime, std::string key) {
  auto hub = setup.make_hub(runtime);
  if (!hub) co_return std::unexpected(hub.error());
  debrid::Credential credential = debrid::TokenCredential{std::string(debrid_torrents::trim_white_space(key))};
  co_return co_await finish_sign_in(setup, *hub, std::move(credential));
}

template <class Flow>
void run_on_own_runtime(const SignInSetup& setup, Flow flow) {
  Outcome outcome = std::unexpected(std::string());
  try {
    rt::Runtime runtime(rt::Runtime::Options{.workers = 1, .blocking_threads = 1});
    // The outer result tells whether the flow ran to its end, the inner one how the sign-in went;
    // a failure of either kind becomes one error text.
    auto result = rt::block_on(runtime, flow(runtime));
    outcome = result ? std::move(*result) : std::unexpected(result.error().message);
  } catch (const std::exception& e) {
    outcome = std::unexpected(std::string(e.what()));
  }
  if (outcome) {
    set_sign_in_state(*setup.slot, std::move(*outcome), setup.repaint);
  } else if (!outcome.error().empty()) {
    set_sign_in_state(*setup.slot, Failed{std::move(outcome.error())}, setup.repaint);
  } else {
    set_sign_in_state(*setup.slot, Idle{}, setup.repaint);
  }
}

void start_worker(const SignInSetup& setup, std::function<void()> work) {
  // Starting a thread can fail; without this catch the slot would stay at Starting or Checking for
  // good.
  try {
    std::thread(std::move(work)).detach();
  } catch (const std::system_error& e) {
    set_sign_in_state(*setup.slot, Failed{e.what()}, setup.repaint);
  }
}

}  // namespace

std::function<void(const std::string&)> sign_in_page_opener(bool offscreen, std::function<void(const std::string&)> open) {
  return [offscreen, open = std::move(open)](const std::string& page) {
    if (!offscreen && std::getenv("VORQ_DEBRID_LAB") == nullptr) open(page);
  };
}

void set_sign_in_state(SignInSlot& slot, SignInState state, const std::function<void()>& repaint) {
  {
    std::lock_guard lock(slot.mu);
    slot.state = std::move(state);
  }
  // The lock has ended by now, so a callback that reads the state doesn't block on a mutex its own
  // thread holds.
  if (repaint) repaint();
}

SignInState read_sign_in_state(SignInSlot& slot) {
  std::lock_guard lock(slot.mu);
  return slot.state;
}

void run_browser_sign_in(const SignInSetup& setup) {
  run_on_own_runtime(setup, [&](rt::Runtime& runtime) { return browser_flow(setup, runtime); });
}

void run_token_sign_in(const SignInSetup& setup, const std::string& key) {
  run_on_own_runtime(setup, [&](rt::Runtime& runtime) { return token_flow(setup, runtime, key); });
}

void start_browser_sign_in(SignInSetup setup) {
  // Written before the thread exists, so it can't overwrite a state the worker has already set.
  set_sign_in_state(*setup.slot, Starting{}, setup.repaint);
  // The closure's copy of `setup` lasts as long as the thread's work, which holds it by reference
  // throughout.
  start_worker(setup, [setup] { run_browser_sign_in(setup); });
}

void start_token_sign_in(SignInSetup setup, std::string key) {
  set_sign_in_state(*setup.slot, Checking{}, setup.repaint);
  start_worker(setup, [setup, key = std::move(key)] { run_token_sign_in(setup, key); });
}

}  // namespace app_debrid
