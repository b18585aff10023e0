#pragma once
// The DNS settings dialog's Test: one well-known name looked up through the chosen DNS on a worker
// thread of its own, its answer left in a slot the dialog reads every frame. A dialog that closes,
// or tests again, drops its reference; the worker's late answer goes with the last one.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/net/adapters.h"
#include "engine/net/dns_config.h"

namespace options {

struct DnsTestAnswer {
  bool ok = false;
  std::uint64_t ms = 0;  // ok: the time the answer took
  std::string ip{};      // ok: the first address answered, empty when none
  std::string error{};   // not ok: the lookup's error text
  bool operator==(const DnsTestAnswer&) const = default;
};

// What the result line shows: "Answered in {ms} ms: {ip}", or the error. UI thread (translation
// and number format).
[[nodiscard]] std::string dns_test_text(const DnsTestAnswer& answer);

struct DnsTestState {
  std::mutex mu;
  std::optional<DnsTestAnswer> answer;  // none while the worker is asking
};

// The name the test looks up: VORQ_TEST_DNS_NAME when a test set it, else a public name.
[[nodiscard]] std::string dns_test_name();

// The worker's body: `name` looked up as `config` says through `adapter` on a runtime of its own;
// the time and first address, or the lookup's error text, stored in the slot; then `repaint`.
void run_dns_test(const dns::DnsConfig& config, const net::AdapterChoice& adapter, const std::string& name,
                  DnsTestState& slot, const std::function<void()>& repaint);

// A new slot with the worker started on it (detached), for the checked `config` and the adapter of
// the saved settings.
[[nodiscard]] std::shared_ptr<DnsTestState> start_dns_test(dns::DnsConfig config, std::function<void()> repaint);

}  // namespace options
