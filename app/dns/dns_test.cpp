/*
 * Looks up one name with a given DNS configuration on a thread of its own and leaves the result in
 * a shared slot. Each start makes a fresh slot, so a late answer of an earlier test can't replace
 * that of a newer one. The answer is written under the slot's mutex, and repaint is called after
 * that.
 */
#include "app/dns/dns_test.h"

#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "app/network/network_slots.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "core/runtime.h"
#include "engine/net/resolve.h"
#include "i18n/placeholders.h"

namespace options {

std::string dns_test_name() {
  const char* test = std::getenv("VORQ_TEST_DNS_NAME");
  // A variable that is set but empty counts as unset.
  return test != nullptr && *test != '\0' ? std::string(test) : std::string("example.com");
}

std::string dns_test_text(const DnsTestAnswer& answer) {
  if (!answer.ok) return answer.error;
  return intl::fill_placeholders(i18n::tr("Answered in {ms} ms: {ip}"),
                                 {{"ms", i18n::format_integer(answer.ms)}, {"ip", answer.ip}});
}

void run_dns_test(const dns::DnsConfig& config, const net::AdapterChoice& adapter, const std::string& name,
                  DnsTestState& slot, const std::function<void()>& repaint) {
  DnsTestAnswer answer;
  {
    rt::Runtime runtime(rt::Runtime::Options{.workers = 1, .blocking_threads = 2});
    auto task = [&]() -> asio::awaitable<std::expected<dns::TimedLookup, dns::LookupError>> {
      const std::vector<std::string> no_certificates;
      const dns::ResolverOptions options;
      co_return co_await dns::test_lookup(runtime, config, name, no_certificates, adapter, options);
    };
    const auto joined = rt::block_on(runtime, task());
    // Two levels: the outer one has no value when the task itself didn't finish, the inner one
    // holds the lookup's own error.
    if (!joined) {
      answer.error = "the test stopped before it had an answer";
    } else if (!*joined) {
      answer.error = dns::display_lookup_error(joined->error());
    } else {
      answer.ok = true;
      // Cut to whole milliseconds: 12.9 ms shows as 12.
      answer.ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>((*joined)->elapsed).count());
      if (!(*joined)->addresses.empty()) answer.ip = (*joined)->addresses.front().to_string();
    }
  }
  {
    std::lock_guard lock(slot.mu);
    slot.answer = std::move(answer);
  }
  if (repaint) repaint();
}

std::shared_ptr<DnsTestState> start_dns_test(dns::DnsConfig config, std::function<void()> repaint) {
  auto slot = std::make_shared<DnsTestState>();
  // `adapter` is read here on the calling thread, not on the worker. The closure owns what it
  // uses, since the detached thread can outlast the caller.
  std::thread([slot, config = std::move(config), repaint = std::move(repaint), adapter = settings::current_adapter()] {
    run_dns_test(config, adapter, dns_test_name(), *slot, repaint);
  }).detach();
  return slot;
}

}  // namespace options
