#pragma once
// Proxy auto-config scripts: a JavaScript text defining FindProxyForURL(url, host), run in a fresh,
// limited QuickJS runtime, whose answer ("PROXY a:1; DIRECT") becomes a list of proxies.

#include "engine/net/script_error.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace url {
class Url;
}

namespace pac {

// One entry of a script's answer, in answer order.
struct ProxyEntry {
  enum class Kind : std::uint8_t { Direct, Proxy };
  Kind kind = Kind::Direct;
  // Proxy: "http://", "https://", "socks4://" or "socks5://" before the answer's host:port, unchanged.
  std::string address{};

  [[nodiscard]] static ProxyEntry direct() { return {}; }
  [[nodiscard]] static ProxyEntry proxy(std::string address) { return {Kind::Proxy, std::move(address)}; }
  bool operator==(const ProxyEntry&) const = default;
};

// Pure. One entry ("PROXY host:port", "DIRECT", ...): keyword in any case, words split at white
// space, words past the ones needed ignored. Nothing for an unknown keyword or a missing host:port.
[[nodiscard]] std::optional<ProxyEntry> parse_answer_entry(std::string_view entry);
// Pure. The entries of an answer split at ';', those that give nothing left out; may be empty.
[[nodiscard]] std::vector<ProxyEntry> parse_answer(std::string_view answer);

// Successful answers by (script, scheme, host). An answer is reused for 5 minutes after it was
// stored, then the script runs again. Any thread may call; the lock is never held during a run.
class AnswerCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::minutes kLifetime{5};

  struct Key {
    std::uint64_t script_hash = 0;
    std::string scheme{};
    std::string host{};  // ASCII lower case, IPv6 literals in brackets
    bool operator<(const Key& o) const {
      return std::tie(script_hash, scheme, host) < std::tie(o.script_hash, o.scheme, o.host);
    }
  };

  // `clock` replaces the steady clock (tests); empty means std::chrono::steady_clock::now.
  explicit AnswerCache(Clock clock = {});

  // A copy of the stored answer, or nothing when there is none or it has expired.
  [[nodiscard]] std::optional<std::vector<ProxyEntry>> find(const Key& key);
  // Replaces any answer stored meanwhile under the same key.
  void store(Key key, std::vector<ProxyEntry> entries);

 private:
  struct Stored {
    std::vector<ProxyEntry> entries;
    std::chrono::steady_clock::time_point stored_at;
  };
  Clock clock_;
  std::mutex mu_;
  std::map<Key, Stored> answers_;
};

// The key of `script` run for `target`: a 64-bit hash of the whole script text, the target's
// scheme and its host in ASCII lower case.
[[nodiscard]] AnswerCache::Key answer_key(std::string_view script, const url::Url& target);

using ScriptResult = std::expected<std::vector<ProxyEntry>, ScriptError>;

// How long a run may take on the steady clock before its interrupt handler stops it, not counting
// name lookups inside the script.
inline constexpr std::chrono::seconds kScriptTimeLimit{2};

// The proxies that `script` names for `target`, from the process-wide cache or by running it:
// FindProxyForURL(target's whole address, its lower-case host) in a fresh runtime limited to
// 32 MiB of memory, 512 KiB of stack and 2 s of script time (name lookups inside the script move
// that deadline, never past 32 s after the start). Fails with what went wrong (the script engine's
// exception text when the script threw); failures are not cached.
// Synchronous on the calling thread, which it blocks during name lookups; any thread may call.
[[nodiscard]] ScriptResult run_script(const std::string& script, const url::Url& target);
// The same with its own cache instead of the process-wide one.
[[nodiscard]] ScriptResult run_script(const std::string& script, const url::Url& target, AnswerCache& cache);

}  // namespace pac
