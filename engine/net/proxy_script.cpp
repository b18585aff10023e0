/*
 * Runs a proxy auto-configuration script in QuickJS and turns its text answer into a list of proxy
 * entries. run_script first asks the answer cache; on a miss, run_fresh creates a runtime with
 * memory, stack and time limits, and evaluate_script loads the helpers and the script and calls
 * FindProxyForURL. The text then goes through parse_answer and is cached; errors are not. One
 * Deadline per run is shared by the interrupt handler and the native name lookup, so time spent in
 * lookups is not charged to the script.
 */
#include "engine/net/proxy_script.h"

#include "core/ascii.h"
#include "core/url.h"
#include "engine/net/internal/proxy_script_host.h"

#include <quickjs.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace pac {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kMemoryLimit = 32u << 20;
constexpr std::size_t kStackLimit = 512u << 10;
// Time added for name lookups can extend a run by at most 30 seconds past the script's own limit.
constexpr auto kHardLimit = kScriptTimeLimit + std::chrono::seconds(30);
constexpr const char* kScriptName = "eval_script";

// Shared by the interrupt handler and __vorqResolve of one run, on the running thread.
struct Deadline {
  // The current limit; js_resolve moves it later by the duration of each lookup, but not past
  // `cap`.
  SteadyClock::time_point at;
  SteadyClock::time_point cap;
  bool fired = false;  // the handler stopped the script
};

// Splits at runs of white space, so leading, trailing and repeated blanks give no empty words. The
// views point into `s`, which must outlive them.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && ascii::is_space(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !ascii::is_space(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

struct RuntimeFree {
  void operator()(JSRuntime* rt) const { JS_FreeRuntime(rt); }
};
struct ContextFree {
  void operator()(JSContext* ctx) const { JS_FreeContext(ctx); }
};

// Owns one JSValue; QuickJS asserts at runtime teardown that none is left.
class Value {
 public:
  // Takes over the caller's reference, so the same JSValue must not be freed elsewhere or wrapped
  // twice. Each Value must also be gone before its context is freed.
  Value(JSContext* ctx, JSValue v) : ctx_(ctx), v_(v) {}
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value() { JS_FreeValue(ctx_, v_); }
  [[nodiscard]] JSValueConst get() const { return v_; }
  [[nodiscard]] bool is_exception() const { return JS_IsException(v_); }

 private:
  JSContext* ctx_;
  JSValue v_;
};

// QuickJS calls this now and then while a script runs; a non-zero return aborts it. `fired` is
// recorded because the abort reaches run_fresh looking like any other exception.
int interrupt_after_deadline(JSRuntime*, void* opaque) {
  auto& deadline = *static_cast<Deadline*>(opaque);
  if (SteadyClock::now() <= deadline.at) return 0;
  deadline.fired = true;
  return 1;
}

// The pending exception as the engine prints it ("Error: boom").
std::unexpected<ScriptError> thrown(JSContext* ctx) {
  const Value exception(ctx, JS_GetException(ctx));
  size_t len = 0;
  const char* text = JS_ToCStringLen(ctx, &len, exception.get());
  if (text == nullptr) {
    // The conversion threw as well, for instance from the value's own toString; that second
    // exception is taken and freed so that it doesn't stay pending.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return std::unexpected(ScriptError{ScriptError::Kind::Threw, "the script threw a value that can't be read as text"});
  }
  std::string out(text, len);
  JS_FreeCString(ctx, text);
  return std::unexpected(ScriptError{ScriptError::Kind::Threw, std::move(out)});
}

std::expected<std::string, ScriptError> text_of(JSContext* ctx, JSValueConst value) {
  size_t len = 0;
  const char* text = JS_ToCStringLen(ctx, &len, value);
  if (text == nullptr) return thrown(ctx);
  std::string out(text, len);
  JS_FreeCString(ctx, text);
  return out;
}

// Body of __vorqResolve. A missing argument is read as undefined, which converts to the text
// "undefined"; a failed conversion passes its pending exception on to the script.
JSValue js_resolve(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  size_t len = 0;
  const char* text = JS_ToCStringLen(ctx, &len, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (text == nullptr) return JS_EXCEPTION;
  // Copied because the engine's text is released before the lookup, which may block.
  const std::string host(text, len);
  JS_FreeCString(ctx, text);
  auto& deadline = *static_cast<Deadline*>(JS_GetContextOpaque(ctx));
  const auto started = SteadyClock::now();
  const std::string ip = native_resolve(host);
  const auto took = SteadyClock::now() - started;
  // The interrupt handler can't run during the native call, so the wait is credited afterwards: a
  // lookup of 3 seconds moves the limit 3 seconds later, unless `cap` comes first.
  deadline.at = std::min(deadline.at + took, deadline.cap);
  return JS_NewStringLen(ctx, ip.data(), ip.size());
}

JSValue js_my_ip(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  const std::string ip = native_my_ip();
  return JS_NewStringLen(ctx, ip.data(), ip.size());
}

std::expected<void, ScriptError> define_function(JSContext* ctx, JSValueConst global, const char* name,
                                                 JSCFunction* fn, int length) {
  // JS_SetPropertyStr takes ownership of the new function even when it fails, so it is not freed
  // here.
  if (JS_SetPropertyStr(ctx, global, name, JS_NewCFunction(ctx, fn, name, length)) < 0) return thrown(ctx);
  return {};
}

// Global code in strict mode; `code` must be null-terminated.
std::expected<void, ScriptError> eval_global(JSContext* ctx, std::string_view code) {
  const Value result(ctx, JS_Eval(ctx, code.data(), code.size(), kScriptName,
                                  JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_STRICT));
  if (result.is_exception()) return thrown(ctx);
  return {};
}

// Natives and helpers, the user's script, then FindProxyForURL(address, host) as text.
std::expected<std::string, ScriptError> evaluate_script(JSContext* ctx, const std::string& script,
                                                        const std::string& address, const std::string& host) {
  const Value global(ctx, JS_GetGlobalObject(ctx));
  // The natives are defined first, so they already exist when the prelude and then the user's
  // script are evaluated.
  if (auto ok = define_function(ctx, global.get(), "__vorqResolve", &js_resolve, 1); !ok) return std::unexpected(ok.error());
  if (auto ok = define_function(ctx, global.get(), "__vorqMyIp", &js_my_ip, 0); !ok) return std::unexpected(ok.error());
  if (auto ok = eval_global(ctx, kHelperPrelude); !ok) return std::unexpected(ok.error());
  if (auto ok = eval_global(ctx, script); !ok) return std::unexpected(ok.error());

  // Read as a property of the global object, so a function declaration is found, but a top-level
  // `const` or `let` of that name is not. A missing one reads as undefined and fails the function
  // test below.
  const Value find(ctx, JS_GetPropertyStr(ctx, global.get(), "FindProxyForURL"));
  if (find.is_exception()) return thrown(ctx);
  if (!JS_IsFunction(ctx, find.get())) return std::unexpected(ScriptError{ScriptError::Kind::NoFunction});

  std::array<JSValue, 2> args = {JS_NewStringLen(ctx, address.data(), address.size()),
                                 JS_NewStringLen(ctx, host.data(), host.size())};
  // Both arguments get an owner before either is checked, so if one could not be created the other
  // is still freed. JS_Call only borrows them.
  const Value arg0(ctx, args[0]);
  const Value arg1(ctx, args[1]);
  if (arg0.is_exception() || arg1.is_exception()) return thrown(ctx);
  const Value answer(ctx, JS_Call(ctx, find.get(), JS_UNDEFINED, static_cast<int>(args.size()), args.data()));
  if (answer.is_exception()) return thrown(ctx);
  // Other types are not converted: a script that returns null gives NotText, not the text "null".
  if (!JS_IsString(answer.get())) return std::unexpected(ScriptError{ScriptError::Kind::NotText});
  return text_of(ctx, answer.get());
}

// One evaluation in a runtime of its own, dropped afterwards.
std::expected<std::string, ScriptError> run_fresh(const std::string& script, const std::string& address,
                                                  const std::string& host) {
  // Declared before the context so that it is destroyed after it, as QuickJS requires.
  const std::unique_ptr<JSRuntime, RuntimeFree> rt(JS_NewRuntime());
  if (!rt) return std::unexpected(ScriptError{ScriptError::Kind::NoRuntime});
  // The stack limit is measured from here, so a script that recurses without end fails with a
  // stack overflow instead of running off this thread's stack.
  JS_UpdateStackTop(rt.get());
  JS_SetMemoryLimit(rt.get(), kMemoryLimit);
  JS_SetMaxStackSize(rt.get(), kStackLimit);
  const auto start = SteadyClock::now();
  Deadline deadline{start + kScriptTimeLimit, start + kHardLimit};
  JS_SetInterruptHandler(rt.get(), &interrupt_after_deadline, &deadline);

  const std::unique_ptr<JSContext, ContextFree> ctx(JS_NewContext(rt.get()));
  if (!ctx) return std::unexpected(ScriptError{ScriptError::Kind::NoContext});
  // Gives js_resolve the same Deadline that the interrupt handler checks.
  JS_SetContextOpaque(ctx.get(), &deadline);
  auto answer = evaluate_script(ctx.get(), script, address, host);
  // Only a thrown error is renamed to TimedOut, and only if the handler stopped the script; an
  // exception of the script's own keeps its text.
  if (!answer && answer.error().kind == ScriptError::Kind::Threw && deadline.fired) {
    return std::unexpected(ScriptError{ScriptError::Kind::TimedOut});
  }
  return answer;
}

AnswerCache& process_cache() {
  static AnswerCache cache;
  return cache;
}

}  // namespace

std::optional<ProxyEntry> parse_answer_entry(std::string_view entry) {
  const auto w = words(entry);
  if (w.empty()) return std::nullopt;
  const std::string keyword = ascii::upper(w[0]);
  if (keyword == "DIRECT") return ProxyEntry::direct();
  if (w.size() < 2) return std::nullopt;
  const std::string host_port(w[1]);
  if (keyword == "PROXY" || keyword == "HTTP") return ProxyEntry::proxy("http://" + host_port);
  if (keyword == "HTTPS") return ProxyEntry::proxy("https://" + host_port);
  if (keyword == "SOCKS" || keyword == "SOCKS5") return ProxyEntry::proxy("socks5://" + host_port);
  if (keyword == "SOCKS4") return ProxyEntry::proxy("socks4://" + host_port);
  return std::nullopt;
}

// "PROXY a:8080; DIRECT" gives two entries in that order. Parts that don't read are dropped, so
// empty or unknown text gives an empty list, not an error.
std::vector<ProxyEntry> parse_answer(std::string_view answer) {
  std::vector<ProxyEntry> out;
  while (true) {
    const auto semicolon = answer.find(';');
    if (auto entry = parse_answer_entry(answer.substr(0, semicolon))) out.push_back(std::move(*entry));
    if (semicolon == std::string_view::npos) break;
    answer.remove_prefix(semicolon + 1);
  }
  return out;
}

AnswerCache::AnswerCache(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(&SteadyClock::now)) {}

std::optional<std::vector<ProxyEntry>> AnswerCache::find(const Key& key) {
  const auto now = clock_();
  std::lock_guard lock(mu_);
  const auto it = answers_.find(key);
  if (it == answers_.end()) return std::nullopt;
  // An entry exactly kLifetime old has already expired. It is removed only when its key is asked
  // for again.
  if (now - it->second.stored_at >= kLifetime) {
    answers_.erase(it);
    return std::nullopt;
  }
  return it->second.entries;
}

void AnswerCache::store(Key key, std::vector<ProxyEntry> entries) {
  const auto now = clock_();
  std::lock_guard lock(mu_);
  answers_.insert_or_assign(std::move(key), Stored{std::move(entries), now});
}

// The key has no port or path, so addresses that differ only there share one answer, even if the
// script looks at the full address.
AnswerCache::Key answer_key(std::string_view script, const url::Url& target) {
  static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));
  return AnswerCache::Key{.script_hash = std::hash<std::string_view>{}(script),
                          .scheme = std::string(target.scheme()),
                          .host = ascii::lower(target.host())};
}

ScriptResult run_script(const std::string& script, const url::Url& target) {
  return run_script(script, target, process_cache());
}

ScriptResult run_script(const std::string& script, const url::Url& target, AnswerCache& cache) {
  auto key = answer_key(script, target);
  if (auto hit = cache.find(key)) return std::move(*hit);
  // The script gets the full address but the host in lower case, as in the key. The cache is not
  // locked during the run, so two threads that miss may both run the script.
  auto answer = run_fresh(script, target.href(), key.host);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto entries = parse_answer(*answer);
  // `entries` is copied into the cache because it is also returned. An empty list is cached too,
  // so a script that names nothing readable is not run again until the entry expires.
  cache.store(std::move(key), entries);
  return entries;
}

}  // namespace pac
