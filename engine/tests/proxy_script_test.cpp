/*
 * Tests the evaluation of proxy auto-configuration scripts: reading the answer text, the helpers a
 * script can call, running FindProxyForURL with its failures and time limit, and the reuse of
 * answers. Helpers are reached through JavaScript: `eval_expr` builds a script whose proxy answer
 * carries the expression's value back out. Most tests give `run_script` a cache of their own,
 * since a shared one could return an earlier answer without running the script. The cache tests
 * use that very effect, with a script that echoes the address it was called for.
 */
#include "engine/net/proxy_script.h"

#include "core/url.h"
#include "engine/http/download_client.h"
#include "engine/tests/test_values.h"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <tuple>

namespace {

using pac::ProxyEntry;

using engine_test::u;

// The text of `expr` evaluated inside FindProxyForURL, after `preamble` ran as global code, or
// "error: " and the failure.
// `now`, when given, is a JS expression that replaces `new Date()` (__RealDate is the original).
std::string eval_expr(const std::string& expr, const std::string& now = {}, const std::string& preamble = {}) {
  std::string script;
  // `new Date()` gives the replacement's object, because a constructor that returns an object
  // hands out that object. The helpers look up `Date` when they are called, so they see this
  // instant too. The replacement has no `Date.UTC`, which is one reason to keep the original under
  // another name.
  if (!now.empty()) script += "var __RealDate = Date;\nDate = function () { return " + now + "; };\n";
  script += preamble + "\nfunction FindProxyForURL(url, host) { return 'PROXY ' + String(" + expr + "); }\n";
  pac::AnswerCache cache;
  auto entries = pac::run_script(script, u("http://a.test/"), cache);
  // Failures come back as text, so a table row shows the script's error next to the value it
  // wanted.
  if (!entries) return "error: " + pac::script_error_text(entries.error());
  if (entries->size() != 1) return "not one entry";
  return entries->front().address.substr(std::string_view("http://").size());
}

// ---- answers ----

struct AnswerCase {
  const char* name;
  const char* answer;
  // In order of preference, as the script wrote them. An empty list means that nothing usable was
  // found, which is not an error.
  std::vector<ProxyEntry> want;
};

const AnswerCase kAnswerCases[] = {
    {"proxy then direct", "PROXY a.test:8080; DIRECT",
     {ProxyEntry::proxy("http://a.test:8080"), ProxyEntry::direct()}},
    {"keywords in any case", "proxy a:1;dIrEcT", {ProxyEntry::proxy("http://a:1"), ProxyEntry::direct()}},
    {"HTTP", "HTTP h:1", {ProxyEntry::proxy("http://h:1")}},
    {"HTTPS", "HTTPS h:443", {ProxyEntry::proxy("https://h:443")}},
    {"SOCKS is SOCKS5", "SOCKS s:1080", {ProxyEntry::proxy("socks5://s:1080")}},
    {"SOCKS5", "SOCKS5 s:1", {ProxyEntry::proxy("socks5://s:1")}},
    {"SOCKS4", "SOCKS4 s:1", {ProxyEntry::proxy("socks4://s:1")}},
    {"host:port kept as written", "PROXY [::1]:3128", {ProxyEntry::proxy("http://[::1]:3128")}},
    {"PROXY without host:port", "PROXY", {}},
    {"unknown keyword", "FTP f:21", {}},
    {"empty answer", "", {}},
    {"only separators and blanks", " ; ;; \t", {}},
    {"empty pieces between entries", "PROXY a:1;;  ;PROXY b:2", {ProxyEntry::proxy("http://a:1"), ProxyEntry::proxy("http://b:2")}},
    {"DIRECT with more words", "DIRECT now please", {ProxyEntry::direct()}},
    {"words after host:port ignored", "PROXY a:1 b:2", {ProxyEntry::proxy("http://a:1")}},
    {"runs of white space", "\t PROXY \r\n  a:1  \n", {ProxyEntry::proxy("http://a:1")}},
    {"bad entry between good ones", "DIRECT; BOGUS x; SOCKS4 s:1", {ProxyEntry::direct(), ProxyEntry::proxy("socks4://s:1")}},
};

TEST(ParseAnswer, Cases) {
  for (const auto& c : kAnswerCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pac::parse_answer(c.answer), c.want);
  }
}

TEST(ParseAnswer, OneEntry) {
  EXPECT_EQ(pac::parse_answer_entry("  DIRECT "), ProxyEntry::direct());
  EXPECT_EQ(pac::parse_answer_entry("https h:1"), ProxyEntry::proxy("https://h:1"));
  // Where the list form leaves a piece out, the single form returns nothing. A blank piece and a
  // keyword without its host are treated alike.
  EXPECT_EQ(pac::parse_answer_entry("   "), std::nullopt);
  EXPECT_EQ(pac::parse_answer_entry("SOCKS"), std::nullopt);
}

// ---- helper functions ----

struct HelperCase {
  const char* name;
  const char* expr;
  // The text JavaScript's `String()` makes of the value, so booleans, null and undefined are
  // spelled out as words.
  const char* want;
};

const HelperCase kHelperCases[] = {
    {"plain host", "isPlainHostName('www')", "true"},
    {"dotted host is not plain", "isPlainHostName('www.a.test')", "false"},
    {"domain suffix without dot boundary", "dnsDomainIs('xa.b', 'a.b')", "true"},
    {"domain in other case", "dnsDomainIs('WWW.A.Test', '.a.test')", "true"},
    {"domain longer than host", "dnsDomainIs('a.b', 'xa.b')", "false"},
    {"plain host against its full name", "localHostOrDomainIs('h', 'h.a.b')", "true"},
    {"full name equal in other case", "localHostOrDomainIs('H.a.b', 'h.A.b')", "true"},
    {"other domain", "localHostOrDomainIs('h.c.d', 'h.a.b')", "false"},
    {"plain host that is only a prefix", "localHostOrDomainIs('h', 'hx.a.b')", "false"},
    {"no dots", "dnsDomainLevels('www')", "0"},
    {"two dots", "dnsDomainLevels('a.b.c')", "2"},
    {"address as number", "convert_addr('10.0.0.1')", "167772161"},
    {"largest address", "convert_addr('255.255.255.255')", "4294967295"},
    {"leading zeros", "convert_addr('010.000.000.001')", "167772161"},
    {"three parts", "convert_addr('10.0.1')", "0"},
    {"part above 255", "convert_addr('10.0.0.256')", "0"},
    {"part not digits", "convert_addr('10.0.0.x1')", "0"},
    {"empty part", "convert_addr('10..0.1')", "0"},
    {"in net", "isInNet('10.1.2.3', '10.0.0.0', '255.0.0.0')", "true"},
    {"not in net", "isInNet('11.1.2.3', '10.0.0.0', '255.0.0.0')", "false"},
    {"high bits compared unsigned", "isInNet('192.168.1.200', '192.168.1.128', '255.255.255.128')", "true"},
    {"pattern of three parts", "isInNet('10.1.2.3', '10.0.0', '255.0.0.0')", "false"},
    {"mask not an address", "isInNet('10.1.2.3', '10.0.0.0', 'x')", "false"},
    {"host name from the hosts file", "isInNet('localhost', '127.0.0.0', '255.0.0.0')", "true"},
    {"star and literal dot", "shExpMatch('www.a.test', '*.a.test')", "true"},
    {"dot in pattern is literal", "shExpMatch('wwwxa.test', '*.a.test')", "false"},
    {"question mark is one character", "shExpMatch('a.b', 'a?b')", "true"},
    {"different text", "shExpMatch('a.b', 'a.c')", "false"},
    {"whole text must match", "shExpMatch('xa.b', 'a.b')", "false"},
    {"case counts", "shExpMatch('ABC', 'abc')", "false"},
    {"regex characters stand for themselves", "shExpMatch('a+b(c)[d]{e}^$|', 'a+b(c)[d]{e}^$|')", "true"},
    {"backslash stands for itself", "shExpMatch('a\\\\b', 'a\\\\b')", "true"},
    {"IPv4 literal resolves to itself", "dnsResolve('10.1.2.3')", "10.1.2.3"},
    {"IPv6 literal has no IPv4 address", "dnsResolve('::1')", "null"},
    {"hosts file name", "dnsResolve('localhost')", "127.0.0.1"},
    {"resolvable literal", "isResolvable('127.0.0.1')", "true"},
    {"own address is dotted IPv4", "__vorqAddr(myIpAddress()) !== null", "true"},
    {"alert does nothing", "alert('x')", "undefined"},
    {"non-text arguments become text", "dnsDomainLevels(1.5)", "1"},
};

TEST(ProxyScriptHelpers, Cases) {
  for (const auto& c : kHelperCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(eval_expr(c.expr), c.want);
  }
}

TEST(ProxyScriptHelpers, ScriptMayRedefineAHelper) {
  // Runs as global code of the script and replaces the built-in helper. isInNet and isResolvable
  // must call dnsResolve by its global name for this to reach them.
  const std::string no_lookups = "function dnsResolve(host) { return null; }";
  EXPECT_EQ(eval_expr("isInNet('unresolvable.test', '10.0.0.0', '255.0.0.0')", {}, no_lookups), "false");
  // Without the replacement `localhost` resolves, as the table above shows, so "false" proves that
  // the script's own function was asked.
  EXPECT_EQ(eval_expr("isResolvable('localhost')", {}, no_lookups), "false");
}

// The instant the script's `new Date()` gives: in local time, or in UTC; months count from 0.
std::string local_time(int year, int month, int day, int hour, int minute, int second) {
  // Month 11 is December, so (2026, 11, 13) is Sunday, 13 December 2026. `__RealDate` is required:
  // `Date` is by then the function that evaluates this very expression, and would call itself. The
  // helpers read the time back in the same local zone, so the cases hold in every time zone.
  return "new __RealDate(" + std::to_string(year) + ", " + std::to_string(month) + ", " + std::to_string(day) + ", " +
         std::to_string(hour) + ", " + std::to_string(minute) + ", " + std::to_string(second) + ")";
}
// For the cases with a GMT argument, whose outcome must not depend on the zone of the machine.
std::string utc_time(int year, int month, int day, int hour, int minute, int second) {
  return "new __RealDate(__RealDate.UTC(" + std::to_string(year) + ", " + std::to_string(month) + ", " +
         std::to_string(day) + ", " + std::to_string(hour) + ", " + std::to_string(minute) + ", " +
         std::to_string(second) + "))";
}

// `now` is the instant the helpers see.
struct TimeCase {
  const char* name;
  std::string now;
  const char* expr;
  const char* want;
};

// Must stay above `kTimeCases`: both are built at program start in the order of their definition,
// and the table copies this string.
const std::string kSunday1730 = local_time(2026, 11, 13, 17, 30, 0);

// Ranges include their end and may wrap: FRI..MON holds on Sunday, 22 to 2 holds at 02:59:59 and
// stops at 03:00:00. The end is as wide as its smallest unit, so `timeRange(9, 17)` is true at
// 17:30, while `timeRange(9, 0, 17, 30)` is true at 17:30:59 and false at 17:31:00.
// `dateRange('JAN', 14, 'DEC')` runs from January to 14 December, so the 15th is outside. The last
// row is half past midnight UTC on 1 January, which is still December in zones west of Greenwich.
const TimeCase kTimeCases[] = {
    {"FRI..MON on a Sunday", kSunday1730, "weekdayRange('FRI', 'MON')", "true"},
    {"FRI..MON on a Wednesday", local_time(2026, 11, 16, 12, 0, 0), "weekdayRange('FRI', 'MON')", "false"},
    {"SAT..SUN on Saturday", local_time(2026, 11, 12, 12, 0, 0), "weekdayRange('SAT', 'SUN')", "true"},
    {"SAT..SUN on Sunday", kSunday1730, "weekdayRange('sat', 'sun')", "true"},
    {"SAT..SUN on Monday", local_time(2026, 11, 14, 12, 0, 0), "weekdayRange('SAT', 'SUN')", "false"},
    {"SAT..SUN on Friday", local_time(2026, 11, 11, 12, 0, 0), "weekdayRange('SAT', 'SUN')", "false"},
    {"one day", kSunday1730, "weekdayRange('SUN')", "true"},
    {"unknown day name", kSunday1730, "weekdayRange('XYZ', 'SUN')", "false"},
    {"day in UTC", utc_time(2026, 11, 13, 12, 0, 0), "weekdayRange('SUN', 'GMT')", "true"},
    {"whole end hour counts", kSunday1730, "timeRange(9, 17)", "true"},
    {"after the end hour", local_time(2026, 11, 13, 18, 0, 0), "timeRange(9, 17)", "false"},
    {"before the start hour", local_time(2026, 11, 13, 8, 59, 59), "timeRange(9, 17)", "false"},
    {"one hour", kSunday1730, "timeRange(17)", "true"},
    {"hours wrap over midnight", local_time(2026, 11, 13, 2, 59, 59), "timeRange(22, 2)", "true"},
    {"hours wrap, late evening", local_time(2026, 11, 13, 23, 0, 0), "timeRange(22, 2)", "true"},
    {"hours wrap, outside", local_time(2026, 11, 13, 3, 0, 0), "timeRange(22, 2)", "false"},
    {"three numbers", kSunday1730, "timeRange(9, 17, 1)", "false"},
    {"minutes include the end minute", local_time(2026, 11, 13, 17, 30, 59), "timeRange(9, 0, 17, 30)", "true"},
    {"minutes, after the end minute", local_time(2026, 11, 13, 17, 31, 0), "timeRange(9, 0, 17, 30)", "false"},
    {"seconds", local_time(2026, 11, 13, 17, 30, 5), "timeRange(17, 30, 0, 17, 30, 10)", "true"},
    {"seconds, after", local_time(2026, 11, 13, 17, 30, 11), "timeRange(17, 30, 0, 17, 30, 10)", "false"},
    {"hours in UTC", utc_time(2026, 11, 13, 17, 30, 0), "timeRange(17, 'gmt')", "true"},
    {"numbers as text", kSunday1730, "timeRange('9', '17')", "true"},
    {"DEC..FEB in January", local_time(2027, 0, 15, 12, 0, 0), "dateRange('DEC', 'FEB')", "true"},
    {"DEC..FEB in December", kSunday1730, "dateRange('DEC', 'FEB')", "true"},
    {"DEC..FEB in March", local_time(2027, 2, 1, 12, 0, 0), "dateRange('DEC', 'FEB')", "false"},
    {"one day of month", kSunday1730, "dateRange(13)", "true"},
    {"another day of month", kSunday1730, "dateRange(14)", "false"},
    {"one month", kSunday1730, "dateRange('dec')", "true"},
    {"one year", kSunday1730, "dateRange(2026)", "true"},
    {"another year", kSunday1730, "dateRange(2025)", "false"},
    {"day and month range, inside", local_time(2026, 6, 4, 12, 0, 0), "dateRange(1, 'JUN', 15, 'AUG')", "true"},
    {"day and month range, after", local_time(2026, 7, 16, 12, 0, 0), "dateRange(1, 'JUN', 15, 'AUG')", "false"},
    {"full dates", kSunday1730, "dateRange(1, 'DEC', 2026, 31, 'DEC', 2026)", "true"},
    {"full dates, other year", kSunday1730, "dateRange(1, 'DEC', 2025, 31, 'DEC', 2025)", "false"},
    {"odd count: the middle argument ends the range", local_time(2026, 11, 15, 12, 0, 0),
     "dateRange('JAN', 14, 'DEC')", "false"},
    {"odd count, inside", local_time(2026, 11, 14, 12, 0, 0), "dateRange('JAN', 14, 'DEC')", "true"},
    {"month in UTC", utc_time(2027, 0, 1, 0, 30, 0), "dateRange('JAN', 'GMT')", "true"},
};

TEST(ProxyScriptHelpers, TimeCases) {
  for (const auto& c : kTimeCases) {
    SCOPED_TRACE(c.name);
    // Each case evaluates a script of its own, so a replaced `Date` doesn't reach the next case.
    EXPECT_EQ(eval_expr(c.expr, c.now), c.want);
  }
}

// ---- the call itself ----

TEST(RunScript, CallsWithWholeAddressAndLowerCaseHost) {
  pac::AnswerCache cache;
  // Returns both arguments, so one run shows what the script is given as host and as address.
  const std::string script = "function FindProxyForURL(url, host) { return 'PROXY ' + host + '; PROXY ' + url; }";
  const auto got = pac::run_script(script, u("http://A.Test:8080/Some/Path?Q=1"), cache);
  ASSERT_TRUE(got) << pac::script_error_text(got.error());
  EXPECT_EQ(*got, (std::vector{ProxyEntry::proxy("http://a.test"),
                               ProxyEntry::proxy("http://http://a.test:8080/Some/Path?Q=1")}));
  // An IPv6 host keeps its brackets but loses the port. The cache is shared with the call above,
  // yet the different host rules out a reused answer.
  const auto v6 = pac::run_script(script, u("http://[::1]:8080/"), cache);
  ASSERT_TRUE(v6) << pac::script_error_text(v6.error());
  EXPECT_EQ(v6->front(), ProxyEntry::proxy("http://[::1]"));
}

TEST(RunScript, EmptyAnswerIsAnEmptyList) {
  pac::AnswerCache cache;
  const auto got = pac::run_script("function FindProxyForURL(u, h) { return ''; }", u("http://a.test/"), cache);
  // An empty text counts as a successful run, unlike a function that returns nothing, which fails
  // with a TypeError.
  ASSERT_TRUE(got) << pac::script_error_text(got.error());
  EXPECT_TRUE(got->empty());
}

struct FailureCase {
  const char* name;
  // A string object and not a literal, because the nested script is put together at run time.
  std::string script;
  const char* want;  // a part of the error text
};

// `deep("(", ")", 3)` gives `(((1)))`: valid code whose only difficulty is its depth.
std::string deep(const char* open, const char* close, int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += "1";
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

TEST(RunScript, Failures) {
  // The scripts fail at different stages: while being compiled, when the function is looked up,
  // during the call, or when the returned value is read. Assigning to an undeclared name fails
  // because scripts run in strict mode. The four "stack overflow" rows recurse in different
  // places, namely script calls, the script parser, JSON.parse and the regular-expression
  // compiler, and each has to end in an error, not in a crash of the process.
  const FailureCase cases[] = {
      {"FindProxyForURL is a number", "var FindProxyForURL = 5;", "the script has no FindProxyForURL"},
      {"no FindProxyForURL", "function findProxyForUrl(u, h) { return 'DIRECT'; }",
       "the script has no FindProxyForURL"},
      {"syntax error", "function FindProxyForURL(u, h) { return 'DIRECT'", "SyntaxError"},
      {"exception", "function FindProxyForURL(u, h) { throw new Error('boom'); }", "Error: boom"},
      {"strict mode", "function FindProxyForURL(u, h) { undeclared = 1; return 'DIRECT'; }", "ReferenceError"},
      {"returns nothing", "function FindProxyForURL(u, h) {}", "TypeError"},
      {"returns a number", "function FindProxyForURL(u, h) { return 1; }", "TypeError"},
      {"memory exhausted",
       "function FindProxyForURL(u, h) { var a = []; for (;;) a.push(new Array(100000).fill(1.5)); }",
       "out of memory"},
      {"deep recursion", "function f(n) { return f(n + 1) + 1; } function FindProxyForURL(u, h) { return f(0); }",
       "stack overflow"},
      {"deeply nested script", "var x = " + deep("(", ")", 100000) + ";", "stack overflow"},
      {"deeply nested JSON",
       "function FindProxyForURL(u, h) { return JSON.parse('['.repeat(100000) + ']'.repeat(100000)); }",
       "stack overflow"},
      {"deeply nested regular expression",
       "function FindProxyForURL(u, h) { return String(new RegExp('(?:'.repeat(100000) + ')'.repeat(100000))); }",
       "stack overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, so that no row can be answered from an earlier run.
    pac::AnswerCache cache;
    const auto got = pac::run_script(c.script, u("http://a.test/"), cache);
    ASSERT_FALSE(got);
    // Only a part of the text is compared, as the rest may carry details such as the position in
    // the script.
    EXPECT_NE(pac::script_error_text(got.error()).find(c.want), std::string::npos) << pac::script_error_text(got.error());
  }
}

TEST(RunScript, FailuresAreToldApartByKind) {
  // A missing function and a global of that name that can't be called share one kind. A returned
  // number has a kind of its own, apart from an exception the script throws, although the text of
  // both may name a JavaScript error.
  const std::tuple<const char*, std::string, pac::ScriptError::Kind> cases[] = {
      {"no FindProxyForURL", "var x = 1;", pac::ScriptError::Kind::NoFunction},
      {"FindProxyForURL is not a function", "var FindProxyForURL = 'DIRECT';", pac::ScriptError::Kind::NoFunction},
      {"answer is not text", "function FindProxyForURL(u, h) { return 1; }", pac::ScriptError::Kind::NotText},
      {"script throws", "function FindProxyForURL(u, h) { throw new Error('boom'); }", pac::ScriptError::Kind::Threw},
  };
  for (const auto& [name, script, want] : cases) {
    SCOPED_TRACE(name);
    pac::AnswerCache cache;
    const auto got = pac::run_script(script, u("http://a.test/"), cache);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, want) << pac::script_error_text(got.error());
  }
}

// The processor time the calling thread has used so far.
std::chrono::nanoseconds thread_cpu_time() {
  // This clock stands still while the thread waits for a processor and doesn't count other
  // threads. Both readings of a difference must come from the same thread.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Each case waits for the deadline on the steady clock. A loaded machine may give the run only a
// share of that time and take longer to reach the next check after it, so the bound on the late
// side is on the thread's own processor time: spinning until the deadline costs at most the limit,
// and the interruption after it only the time to the next check and the teardown.
TEST(RunScript, EndlessScriptsAreInterrupted) {
  // The allowance for the time between the deadline and the next check, and for tearing the engine
  // down.
  constexpr auto kPromptness = std::chrono::seconds(1);
  // The top-level loop never gets as far as the call, so the limit has to cover loading the script
  // as well. The loop with `catch` shows that a script can't swallow the interruption and carry
  // on.
  const FailureCase cases[] = {
      {"loop in FindProxyForURL", "function FindProxyForURL(u, h) { for (;;) {} }", "interrupted"},
      {"loop at the top level", "for (;;) {}", "interrupted"},
      {"loop that catches", "function FindProxyForURL(u, h) { for (;;) { try { for (;;) {} } catch (e) {} } }",
       "interrupted"},
      // The regular-expression engine asks the interrupt handler from its own backtracking loop.
      {"regular expression that backtracks without end",
       "function FindProxyForURL(u, h) { return /(a+)+b/.test('a'.repeat(100)) ? 'DIRECT' : 'PROXY p:1'; }",
       "interrupted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pac::AnswerCache cache;
    // Taken before the run begins, so that the elapsed time measured below can't come out shorter
    // than the run itself.
    const auto start = std::chrono::steady_clock::now();
    const auto cpu_start = thread_cpu_time();
    const auto got = pac::run_script(c.script, u("http://a.test/"), cache);
    const auto cpu_used = thread_cpu_time() - cpu_start;
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().kind, pac::ScriptError::Kind::TimedOut);
    EXPECT_NE(pac::script_error_text(got.error()).find(c.want), std::string::npos);
    // The lower bound: a run that ended sooner was stopped by something other than the time limit.
    EXPECT_GE(std::chrono::steady_clock::now() - start, pac::kScriptTimeLimit);
    EXPECT_LT(cpu_used, pac::kScriptTimeLimit + kPromptness);
  }
}

TEST(RunScript, DeepRecursionOnAnotherThread) {
  // Empty until the thread has stored its result, which tells a run that gave no result from one
  // that failed.
  std::optional<pac::ScriptResult> got;
  // A stack limit counts from the stack of the thread that runs the script. Measured against
  // another thread's stack, it would strike at the wrong depth or not at all.
  std::thread t([&] {
    pac::AnswerCache cache;
    got = pac::run_script("function f() { return [f()]; } function FindProxyForURL(u, h) { return f(); }",
                          u("http://a.test/"), cache);
  });
  // The thread writes `got` through a reference without a lock; only the join makes it fine to
  // read.
  t.join();
  ASSERT_TRUE(got);
  ASSERT_FALSE(*got);
  EXPECT_NE(pac::script_error_text(got->error()).find("stack overflow"), std::string::npos);
}

// ---- the answer cache ----

// Answers with the address it was asked for, so a reused answer shows the first address.
const std::string kEchoScript = "function FindProxyForURL(url, host) { return 'PROXY ' + url; }";

std::string answered_for(const pac::ScriptResult& got) {
  if (!got) return "error: " + pac::script_error_text(got.error());
  if (got->size() != 1) return "not one entry";
  return got->front().address.substr(std::string_view("http://").size());
}

// Time moves only when a test moves it, so expiry can be checked to the millisecond without
// waiting.
struct FakeClock {
  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>();
  pac::AnswerCache::Clock clock() const {
    // Copies the shared pointer, not the time. The cache therefore sees every later change of
    // `*now`, and its clock stays valid even if this object goes first.
    return [now = now] { return *now; };
  }
};

TEST(AnswerCache, KeyedByScriptSchemeAndHost) {
  pac::AnswerCache cache;
  EXPECT_EQ(answered_for(pac::run_script(kEchoScript, u("http://a.test/first"), cache)), "http://a.test/first");
  // The echo names `/first`, so the script was not run again. A script that decides by path
  // therefore gets one answer per host for as long as that answer lives.
  EXPECT_EQ(answered_for(pac::run_script(kEchoScript, u("http://a.test/second"), cache)), "http://a.test/first");
  // Neither the port nor the case of the host belongs to the key, so this is the same entry as
  // before.
  EXPECT_EQ(answered_for(pac::run_script(kEchoScript, u("http://A.TEST:81/third"), cache)), "http://a.test/first");
  EXPECT_EQ(answered_for(pac::run_script(kEchoScript, u("http://b.test/"), cache)), "http://b.test/");
  // The scheme does belong to the key: the same host under https is evaluated anew.
  EXPECT_EQ(answered_for(pac::run_script(kEchoScript, u("https://a.test/x"), cache)), "https://a.test/x");
  // The added comment changes nothing in what the script does, but its text differs, and that
  // alone makes a new key.
  EXPECT_EQ(answered_for(pac::run_script(kEchoScript + "\n// changed", u("http://a.test/y"), cache)),
            "http://a.test/y");
}

TEST(AnswerCache, AnswersExpireAfterFiveMinutes) {
  FakeClock clock;
  pac::AnswerCache cache(clock.clock());
  EXPECT_EQ(answered_for(pac::run_script(kEchoScript, u("http://a.test/1"), cache)), "http://a.test/1");
  *clock.now += std::chrono::minutes(5) - std::chrono::milliseconds(1);
  // One millisecond short of the limit the answer is still reused.
  EXPECT_EQ(answered_for(pac::run_script(kEchoScript, u("http://a.test/2"), cache)), "http://a.test/1");
  *clock.now += std::chrono::milliseconds(1);
  // At exactly five minutes it has expired. The reuse one millisecond earlier did not renew it, or
  // `/1` would have come back here.
  EXPECT_EQ(answered_for(pac::run_script(kEchoScript, u("http://a.test/3"), cache)), "http://a.test/3");
  // The new answer lives five minutes from its own store.
  *clock.now += std::chrono::minutes(4);
  // Nine minutes after the first store but only four after the second, so `/3` still holds.
  EXPECT_EQ(answered_for(pac::run_script(kEchoScript, u("http://a.test/4"), cache)), "http://a.test/3");
}

TEST(AnswerCache, FailuresAreNotCached) {
  pac::AnswerCache cache;
  // Throws for one path only. Both calls share script, scheme and host, so a stored failure would
  // be returned for `/ok` too.
  const std::string script =
      "function FindProxyForURL(url, host) { if (url.indexOf('/fail') >= 0) throw new Error('no'); "
      "return 'PROXY ' + url; }";
  // The first "error: " comes from `answered_for`, the second "Error" is the name of the
  // JavaScript exception.
  EXPECT_EQ(answered_for(pac::run_script(script, u("http://a.test/fail"), cache)), "error: Error: no");
  EXPECT_EQ(answered_for(pac::run_script(script, u("http://a.test/ok"), cache)), "http://a.test/ok");
}

TEST(AnswerCache, StoreReplacesAndFindCopies) {
  pac::AnswerCache cache;
  // Scheme and host are put into lower case and the path is left out, so differently written
  // addresses of one host meet in the same entry.
  const auto key = pac::answer_key("s", u("HTTP://A.Test/p"));
  EXPECT_EQ(key.scheme, "http");
  EXPECT_EQ(key.host, "a.test");
  EXPECT_EQ(cache.find(key), std::nullopt);
  cache.store(key, {ProxyEntry::direct()});
  // A second store under the same key takes the place of the first; the lookup below finds one
  // entry, not both.
  cache.store(key, {ProxyEntry::proxy("http://p:1")});
  EXPECT_EQ(cache.find(key), (std::vector{ProxyEntry::proxy("http://p:1")}));
  EXPECT_NE(pac::answer_key("s2", u("http://a.test/")).script_hash, key.script_hash);
}

TEST(RunScript, ProcessCacheFromSeveralThreads) {
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<pac::ScriptResult> results(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&results, i] {
      // Without a cache argument the answer goes through the cache shared by the process, here
      // from four threads at once. The added comment gives the script a text of its own, so
      // answers stored for the plain echo script can't match.
      results[i] = pac::run_script(kEchoScript + "// process cache test", u("http://t" + std::to_string(i) + ".test/"));
    });
  // All threads must have ended before their results are read.
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(answered_for(results[i]), "http://t" + std::to_string(i) + ".test/");
}

// The download client's default script source: the answer as client entries, the error on failure.
TEST(DownloadClientScript, MapsEntriesAndFallsBackOnFailure) {
  const auto sources = download::default_proxy_sources();
  // The hook is a callable that may be empty, and calling an empty one would throw.
  ASSERT_TRUE(sources.script);
  const auto target = u("http://client-hook.test/");
  const auto got = sources.script("function FindProxyForURL(u, h) { return 'SOCKS4 s:1; DIRECT'; }", target);
  ASSERT_TRUE(got);
  // DIRECT becomes an entry without a proxy, written `{}`, and keeps its place after the SOCKS4
  // one.
  EXPECT_EQ(*got, (std::vector<download::ScriptEntry>{{.proxy = "socks4://s:1"}, {}}));
  const auto failed = sources.script("function FindProxyForURL(u, h) { throw new Error('x'); }", target);
  // The failure is passed on as an error. An empty list would look like a script that ran and
  // named no proxy.
  ASSERT_FALSE(failed);
  EXPECT_NE(pac::script_error_text(failed.error()).find("x"), std::string::npos);
}

}  // namespace
