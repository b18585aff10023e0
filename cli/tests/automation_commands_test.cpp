// The automation client against a fake channel: what each command sends, what it prints on which
// stream, and that only the answer it waits for is success.
#include "cli/automation_commands.h"
#include "cli/run.h"

#include "cli/tests/fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace cli {
namespace {

using Args = std::vector<std::string>;
using Groups = std::pair<std::string, std::string>;

// What one command left behind. The requests are kept as copies, so a test can look at them after
// the console and the services of the run are gone.
struct Exchanged {
  int status;
  std::string out;
  std::string err;
  std::vector<ipc::LaunchRequest> sent;
};

// Goes through the real `run`, so parsing, dispatch and exit status are tested together; only the
// channel is replaced. A string in `answer` is text that came back over the channel, an unexpected
// one is the channel's own failure, as with "not running: no data dir".
Exchanged run_against(const Args& args, std::expected<std::string, std::string> answer) {
  testing::CapturedConsole c;
  Exchanged ran{};
  Services services;
  services.console = &c.console;
  // Captures by reference, which holds because `run` returns before `ran` and `answer` go out of
  // scope. The request is recorded before answering, so it is counted even when the answer is a
  // failure.
  services.send_envelope = [&](const ipc::LaunchRequest& request) {
    ran.sent.push_back(request);
    // The same answer for every request: a command that asked twice would not fail here but show
    // up as a second entry in `sent`.
    return answer;
  };
  ran.status = run(args, services);
  // Read only after `run` has returned, when the command has written what it had to say on both
  // streams.
  ran.out = c.out.str();
  ran.err = c.err.str();
  return ran;
}

const std::string kList = R"j({"downloads":[],"speed":0,"queues":[],"categories":[],"free":null})j";
// The answer to `pause 5 5`: the first 5 is done, the second finds the download no longer running.
// An id that is both done and skipped still counts as success.
const std::string kAction = R"j({"done":[5],"skipped":[{"id":5,"why":"not running"}]})j";
const std::string kUnknown = R"j({"done":[],"skipped":[{"id":42,"why":"no such download"}]})j";
const std::string kSomeUnknown =
    R"j({"done":[5],"skipped":[{"id":42,"why":"no such download"},{"id":43,"why":"no such download"}]})j";
// Same shape as the next answer, but a different outcome: `remove` on a running download fails
// with status 1, while `start` on one that already runs has what it wanted and gives 0. The "why"
// text tells them apart.
const std::string kRunning = R"j({"done":[],"skipped":[{"id":5,"why":"running: pause it first"}]})j";
const std::string kAlreadyRunning = R"j({"done":[],"skipped":[{"id":5,"why":"already running"}]})j";
// Well-formed JSON that reports an error: `status` prints it on standard output as it came and
// adds nothing on the error stream, so only the exit status tells a script that it failed.
const std::string kApiOff = R"j({"error":"the automation API is off (zarodownload-cli api on)","code":"api-off"})j";
// The code comes undivided and is shown as "1234 5678". "qr" brings its own line end, so the blank
// line before "Open" in the expected text takes one more.
const std::string kPair = R"j({"code":"12345678","minutes":10,"urls":["https://10.0.0.2:8463/","https://h:1/"],"qr":"QR\n"})j";

TEST(AutomationCommands, OnlyTheExpectedAnswerSucceeds) {
  struct Case {
    const char* name;
    Args args;
    std::expected<std::string, std::string> answer;
    int status;
    std::string out;
    std::string err;
  };
  // Bare words such as "timeout" or "denied" are the channel's refusals and become a sentence with
  // the word in brackets; other text that isn't the record asked for is quoted back. With `--json`
  // the command's own messages move to standard output as an error object, leaving the error
  // stream empty.
  const Case cases[] = {
      {"list", {"status"}, kList, 0, kList + "\n", ""},
      {"list under --json is the same line", {"--json", "status"}, kList, 0, kList + "\n", ""},
      {"error answer printed, then status 1", {"status"}, kApiOff, 1, kApiOff + "\n", ""},
      {"action answer", {"pause", "5", "5"}, kAction, 0, kAction + "\n", ""},
      {"unknown id", {"delete", "42"}, kUnknown, 1, kUnknown + "\n", "Error: no download has the id 42\n"},
      {"unknown id under --json", {"--json", "start", "42"}, kUnknown, 1,
       kUnknown + "\n{\"error\":\"no download has the id 42\"}\n", ""},
      {"unknown ids among others", {"pause", "5", "42", "43"}, kSomeUnknown, 1, kSomeUnknown + "\n",
       "Error: no download has the id 42; no download has the id 43\n"},
      {"removing a running download", {"remove", "5"}, kRunning, 1, kRunning + "\n",
       "Error: download 5 was not removed: running: pause it first\n"},
      {"starting a running download", {"start", "5"}, kAlreadyRunning, 0, kAlreadyRunning + "\n", ""},
      {"api answer", {"api", "on"}, R"j({"api":true})j", 0, "{\"api\":true}\n", ""},
      {"timeout", {"status"}, "timeout", 1, "", "Error: ZARO Download did not answer in time (timeout)\n"},
      {"timeout under --json", {"--json", "start", "1"}, "timeout", 1,
       "{\"error\":\"ZARO Download did not answer in time (timeout)\"}\n", ""},
      {"denied", {"remove", "1"}, "denied", 1, "",
       "Error: ZARO Download refused the request: the token in ipc.json is not the running one's (denied)\n"},
      {"gone", {"delete", "1"}, "gone", 1, "", "Error: ZARO Download is closing and took no more requests (gone)\n"},
      {"too-large", {"status"}, "too-large", 1, "", "Error: the request was too large for ZARO Download (too-large)\n"},
      {"unreadable", {"status"}, "{\"downl", 1, "", "Error: unexpected answer (not a JSON object): {\"downl\n"},
      {"another record", {"pause", "1"}, kList, 1, "", "Error: unexpected answer (not the answer asked for): " + kList + "\n"},
      {"not running", {"status"}, std::unexpected(std::string("not running: no data dir")), 1, "",
       "Error: ZARO Download isn't running (not running: no data dir)\n"},
      {"pair", {"pair"}, kPair, 0,
       "QR\n\nOpen https://10.0.0.2:8463/  or  https://h:1/ on the phone (or scan the code above),\n"
       "then enter the code 1234 5678 (it works once, for 10 minutes).\n",
       ""},
      {"pair under --json", {"--json", "pair"}, kPair, 0, kPair + "\n", ""},
      {"pair refused", {"pair"}, R"j({"error":"the remote control isn't listening (Options → Remote)","code":"remote-off"})j", 1,
       "", "the remote control isn't listening (Options → Remote)\n"},
      {"pair refused under --json", {"--json", "pair"}, R"j({"error":"off","code":"remote-off"})j", 1,
       "{\"error\":\"off\",\"code\":\"remote-off\"}\n", ""},
      {"pair timeout", {"pair"}, "timeout", 1, "", "Error: ZARO Download did not answer in time (timeout)\n"},
      {"pair without a code", {"pair"}, R"j({"minutes":10,"urls":[],"qr":""})j", 1, "",
       "Error: unexpected answer (not a pairing answer): {\"minutes\":10,\"urls\":[],\"qr\":\"\"}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ran = run_against(c.args, c.answer);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.out, c.out);
    EXPECT_EQ(ran.err, c.err);
    // Exactly one request per command, in the failing cases too: a timeout or a refusal is not
    // tried again.
    EXPECT_EQ(ran.sent.size(), 1U);
  }
}

// Looks at the request side only; the exit status of these runs is not checked.
TEST(AutomationCommands, Requests) {
  const auto status = run_against({"status"}, kList);
  ASSERT_EQ(status.sent.size(), 1U);
  EXPECT_EQ(status.sent[0].query, "list");
  EXPECT_FALSE(status.sent[0].action);

  const auto pause = run_against({"pause", "5", "5"}, kAction);
  ASSERT_EQ(pause.sent.size(), 1U);
  EXPECT_EQ(pause.sent[0].action, "pause");
  // Repeated ids are sent as typed, neither merged nor sorted, which is how an answer can name 5
  // twice.
  EXPECT_EQ(pause.sent[0].ids, (std::vector<std::uint64_t>{5, 5}));

  // The answer names download 5 although 7 was asked for; that doesn't matter here, since only
  // what was sent is compared.
  for (const auto* action : {"start", "remove", "delete"}) {
    const auto ran = run_against({action, "7"}, kAction);
    ASSERT_EQ(ran.sent.size(), 1U);
    EXPECT_EQ(ran.sent[0].action, action);
    EXPECT_EQ(ran.sent[0].ids, (std::vector<std::uint64_t>{7}));
  }
  // `at(0)` rather than `[0]`: if nothing was sent it throws and fails the test instead of reading
  // past the end.
  EXPECT_EQ(run_against({"api", "on"}, R"j({"api":true})j").sent.at(0).api, true);
  EXPECT_EQ(run_against({"api", "off"}, R"j({"api":false})j").sent.at(0).api, false);
  const auto pair = run_against({"pair"}, kPair);
  EXPECT_TRUE(pair.sent.at(0).pair);
  EXPECT_FALSE(pair.sent.at(0).api);
}

// The first group is four bytes, the second the rest. Too short a code gives two empty groups, and
// so does one whose fourth byte is the first half of a character: "123é" would be cut between 0xC3
// and 0xA9. In "1234é" the cut falls between characters, so the é stays whole in the second group.
TEST(AutomationCommands, CodeGroups) {
  EXPECT_EQ(code_groups("12345678"), Groups("1234", "5678"));
  EXPECT_EQ(code_groups("1234"), Groups("1234", ""));
  EXPECT_EQ(code_groups("123"), Groups());
  EXPECT_EQ(code_groups("123\xc3\xa9"), Groups());
  EXPECT_EQ(code_groups("1234\xc3\xa9"), Groups("1234", "\xc3\xa9"));
}

// A list of `count` downloads as the program answers `status`, `queues` left out on request.
std::string big_list(int count, bool with_queues = true, std::string_view name = "f") {
  // `name` goes into the JSON text unescaped, so a caller can plant escapes or broken bytes in the
  // URLs. 500 downloads named "f" make about 28,000 bytes.
  std::string text = R"j({"downloads":[)j";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ",";
    text += R"j({"id":)j" + std::to_string(i) + R"j(,"url":"http://h/)j" + std::string(name) + std::to_string(i) +
            R"j(.bin","status":"Complete"})j";
  }
  text += with_queues ? R"j(],"speed":0,"queues":[],"free":null})j" : R"j(],"speed":0})j";
  return text;
}

// The same list whose "downloads" and "queues" are named by longer keys that begin with them.
std::string with_long_keys(std::string text) {
  // The quotes are part of the search, so only the whole key matches, and only its first
  // occurrence is replaced. Both keys must be in the text: `replace` throws when `find` comes back
  // with nothing, so a list built without queues can't be passed.
  for (const std::string key : {"downloads", "queues"}) {
    const std::string quoted = "\"" + key + "\"";
    text.replace(text.find(quoted), quoted.size(), "\"" + key + "AndMoreThanThat\"");
  }
  return text;
}

// `status` on the real channel: an answer larger than what is held is passed on as it arrives,
// checked by the reader on the way; a short one is judged whole as before.
TEST(AutomationCommands, TheListIsStreamedAndStillJudged) {
  // The limit handed to `stream_list_answer`: small enough that the 500-item lists and the
  // 3,000-character error pass it many times over or at least threefold, while `kList` stays under
  // it.
  constexpr std::size_t kHeld = 1000;
  const std::string big = big_list(500);
  const std::string error = R"j({"error":")j" + std::string(3000, 'x') + R"j(","code":"api-off"})j";
  struct Case {
    const char* name;
    std::string answer;
    std::optional<std::string> failure_after;  // the read fails once the answer went out
    bool ok;
    std::string err;
  };
  // `err` is compared as a beginning only, since some messages go on with the parser's detail. The
  // answer cut short loses 40 bytes: the 36 after the last item and four of that item, so the text
  // stops inside the string "Complete".
  const Case cases[] = {
      {"short list, judged whole", kList, std::nullopt, true, ""},
      {"short refusal", "timeout", std::nullopt, false, "ZARO Download did not answer in time (timeout)"},
      {"short record of another kind", kAction, std::nullopt, false, "unexpected answer (not the answer asked for): " + kAction},
      {"long list", big, std::nullopt, true, ""},
      {"long list without its queues", big_list(500, false), std::nullopt, false, "unexpected answer (not the answer asked for)"},
      {"long error answer", error, std::nullopt, false, "reported"},
      {"long answer cut short", big.substr(0, big.size() - 40), std::nullopt, false, "unexpected answer (not JSON: "},
      {"long answer whose read fails", big.substr(0, 5000), "refused: Connection timed out", false,
       "ZARO Download isn't running (refused: Connection timed out)"},
      {"long answer that is no object", "[" + big + "]", std::nullopt, false, "unexpected answer (not a JSON object)"},
      // Characters of two, three and four bytes, some of them cut between two pieces.
      {"long list of names in many scripts", big_list(500, true, "été-日本-😀-"), std::nullopt, true, ""},
      {"long list with a byte that is no UTF-8", big_list(500, true, "f\xff"), std::nullopt, false,
       "ZARO Download isn't running (refused: stream did not contain valid UTF-8)"},
      {"long list with a character cut short", big_list(500, true, "f\xe6\x97"), std::nullopt, false,
       "ZARO Download isn't running (refused: stream did not contain valid UTF-8)"},
      {"long list with an overlong form", big_list(500, true, "f\xc0\xaf"), std::nullopt, false,
       "ZARO Download isn't running (refused: stream did not contain valid UTF-8)"},
      {"long answer that ends in a cut character", big + "\xe6\x97", std::nullopt, false,
       "ZARO Download isn't running (refused: stream did not contain valid UTF-8)"},
      // Only a key's first bytes are kept as the reader goes: a longer one is not taken for its start.
      {"long list whose keys only begin with the ones asked for", with_long_keys(big), std::nullopt, false,
       "unexpected answer (not the answer asked for)"},
      {"long list with escapes in its texts", big_list(500, true, "f\\\"\\u00e9\\n"), std::nullopt, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::CapturedConsole captured;
    std::size_t at = 0;
    std::size_t written_before_last = 0;
    // Holds the bytes behind the view the reader returns. It lives outside the lambda so that the
    // view stays valid until the next call overwrites it.
    std::string piece;
    std::vector<ipc::LaunchRequest> sent;
    const AnswerOpener open = [&](const ipc::LaunchRequest& request) -> std::expected<AnswerPieces, std::string> {
      sent.push_back(request);
      return AnswerPieces([&]() -> std::expected<std::string_view, std::string> {
        // Everything has been handed out: an empty view means the end of the answer, an error that
        // the connection failed at this point.
        if (at >= c.answer.size()) {
          if (c.failure_after) return std::unexpected(*c.failure_after);
          return std::string_view{};
        }
        // Pieces of 100 bytes cut without regard to characters, so the checker has to carry an
        // unfinished one over to the next piece.
        const std::size_t size = std::min<std::size_t>(100, c.answer.size() - at);
        // Notes how much was already printed when the last piece is about to be handed over; an
        // answer held back until its end would leave this at 0.
        if (at + size >= c.answer.size()) written_before_last = captured.out.str().size();
        piece = c.answer.substr(at, size);
        at += size;
        return std::string_view(piece);
      });
    };
    ipc::LaunchRequest request;
    request.query = "list";
    const auto result = stream_list_answer(request, captured.console, open, kHeld);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "list");
    EXPECT_EQ(result.has_value(), c.ok);
    if (!result) {
      EXPECT_TRUE(result.error().message.starts_with(c.err)) << result.error().message;
    }
    // An answer of up to `kHeld` bytes that ended normally is judged before anything is printed,
    // so a refused one leaves the output empty. A longer one is already partly out when the
    // verdict comes, so even a failed one is expected in full, with a line end.
    const bool short_answer = c.answer.size() <= kHeld && !c.failure_after;
    if (short_answer) {
      EXPECT_EQ(captured.out.str(), c.ok ? c.answer + "\n" : "");
    } else {
      // Every byte went out, and most of them before the last piece was read.
      EXPECT_EQ(captured.out.str(), c.answer + "\n");
      EXPECT_GT(written_before_last, kHeld);
    }
  }
}

}  // namespace
}  // namespace cli

