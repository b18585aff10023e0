// The six tools against a scripted channel: what each sends, how replies and failures are worded
// for the assistant, and list_downloads' filters, order and limit.
#include "core/json_text.h"
#include "core/json_value.h"
#include "mcp/app_channel.h"
#include "mcp/tools.h"
#include "testing/child_process.h"
#include "testing/handed_addresses.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Answers every request with the next scripted outcome and keeps what was sent.
class ScriptedChannel : public mcp::AppChannel {
 public:
  // The same reply goes out for each request until the test assigns another.
  std::expected<std::string, std::string> send(const ipc::LaunchRequest& request) override {
    std::lock_guard lock(mutex_);
    sent.push_back(request);
    return reply;
  }
  // Starts as "ok" because add_download and start_queue count a request as taken on that word
  // alone.
  std::expected<std::string, std::string> reply = std::string("ok");
  std::vector<ipc::LaunchRequest> sent;

 private:
  std::mutex mutex_;
};

class Tools : public ::testing::Test {
 protected:
  // Runs a tool the server knows. The arguments must be valid JSON, since the parse result is used
  // unchecked. An unknown name fails the test here and yields an empty outcome, so the caller's
  // later checks still run instead of reading a missing value.
  mcp::ToolOutcome call(std::string_view tool, std::string_view arguments) {
    const auto outcome = server_.call(tool, *json::parse(arguments));
    EXPECT_TRUE(outcome.has_value()) << (outcome ? "" : outcome.error().message);
    return outcome.value_or(mcp::ToolOutcome{});
  }
  // Declared before server_, which is built from it: members are initialised in this order.
  // GoogleTest makes a new fixture for each test, so replies and sent requests don't carry over
  // from one test to the next.
  std::shared_ptr<ScriptedChannel> channel_ = std::make_shared<ScriptedChannel>();
  mcp::ToolServer server_{channel_};
};

// Pins the published order and each description's length in bytes rather than its wording: "Starts
// Zaro Download's main download queue." counts 43. Rewording a description in tools.cpp to another
// length means changing the number here.
TEST_F(Tools, TableHasTheSixToolsWithTheirDescriptions) {
  std::vector<std::pair<std::string_view, std::size_t>> got;
  for (const auto& tool : server_.tools()) got.emplace_back(tool.name, tool.description.size());
  const std::vector<std::pair<std::string_view, std::size_t>> want{
      {"list_downloads", 300}, {"add_download", 150},    {"pause_downloads", 84},
      {"resume_downloads", 113}, {"remove_downloads", 215}, {"start_queue", 43}};
  EXPECT_EQ(got, want);
}

// A strict validator (Ajv, as assistants' clients use) compiles every published schema and judges
// sample arguments as the tools' readers do.
TEST_F(Tools, SchemasPassAStrictValidator) {
  const std::filesystem::path sdk = ZD_MCP_SDK_DIR;
  const auto node = fixture::find_program({}, "node");
  if (!node || !std::filesystem::exists(sdk / "node_modules" / "ajv")) {
    GTEST_SKIP() << "node or Ajv (brought by the MCP SDK) is missing: run scripts/setup.sh";
  }
  // The array is put together as text because each input_schema is JSON already; quoting it would
  // turn the schema into a string. The size is over 1 once an entry follows the bracket, which is
  // when a comma is due.
  std::string list = "[";
  for (const auto& tool : server_.tools()) {
    if (list.size() > 1) list += ',';
    list += R"({"name":")" + std::string(tool.name) + R"(","inputSchema":)" + std::string(tool.input_schema) + "}";
  }
  list += "]";
  const auto folder = fixture::make_temp_folder("mcp-schemas");
  fixture::write_text_file(folder / "tools.json", list);
  const auto output = folder / "node.log";
  // An expectation rather than an assertion, so the folder is still removed after a failure.
  EXPECT_EQ(fixture::run_child({node->string(), (sdk / "validate_schemas.mjs").string(), (folder / "tools.json").string()},
                               output, ""),
            0)
      << fixture::read_text_file(output);
  std::filesystem::remove_all(folder);
}

TEST_F(Tools, RequestsSentForEachTool) {
  // Several rules meet here: the spaces round the address go, the capitals stay, and later picks
  // the queue wording before the magnet wording is considered.
  EXPECT_EQ(call("add_download", R"({"url":"  MAGNET:?xt=urn:btih:1  ","folder":" /d ","file_name":" ","later":true})").text,
            "Added MAGNET:?xt=urn:btih:1 to the main queue (not started). list_downloads shows it.");
  EXPECT_EQ(call("add_download", R"({"url":"ftp://host/f.iso"})").text,
            "Added ftp://host/f.iso and started it. list_downloads shows its progress.");
  // Actions pass the program's answer on as the tool's text, so the script is a JSON result here.
  // It goes back to "ok" before start_queue, which would report anything else as not taken.
  channel_->reply = std::string(R"({"done":[3],"skipped":[]})");
  // sent[2] below shows the repeated id going out twice: the tool does not remove duplicates.
  EXPECT_EQ(call("pause_downloads", R"({"ids":[3,3]})").text, R"({"done":[3],"skipped":[]})");
  call("resume_downloads", R"({"ids":[3]})");
  call("remove_downloads", R"({"ids":[4]})");
  call("remove_downloads", R"({"ids":[4],"delete_files":true})");
  channel_->reply = std::string("ok");
  EXPECT_EQ(call("start_queue", R"({"anything":1})").text, "Started the main download queue.");

  const auto& sent = channel_->sent;
  // Has to stop the test on a mismatch, because the lines below index sent up to 6.
  ASSERT_EQ(sent.size(), 7u);
  EXPECT_EQ(sent[0].url, "MAGNET:?xt=urn:btih:1");
  EXPECT_EQ(sent[0].dir, " /d ");  // passed on as given: the program judges the folder
  // A file name of one space counts as not given.
  EXPECT_FALSE(sent[0].name);
  EXPECT_TRUE(sent[0].later && sent[0].silent);
  EXPECT_FALSE(sent[1].later);
  EXPECT_EQ(sent[2].action, "pause");
  EXPECT_EQ(sent[2].ids, (std::vector<std::uint64_t>{3, 3}));
  // resume_downloads travels as "start", and remove_downloads as "remove" or "delete" depending on
  // delete_files: the tool names are not the program's action words.
  EXPECT_EQ(sent[3].action, "start");
  EXPECT_EQ(sent[4].action, "remove");
  EXPECT_EQ(sent[5].action, "delete");
  EXPECT_TRUE(sent[6].start_queue);
  EXPECT_FALSE(sent[6].url);
}

// A magnet link is in the list only once its file list comes (or its listing fails).
TEST_F(Tools, StartedMagnetLinkIsAnsweredForWhatItIs) {
  EXPECT_EQ(call("add_download", R"({"url":"magnet:?xt=urn:btih:1"})").text,
            "Added magnet:?xt=urn:btih:1: list_downloads shows it once a peer sends its file list, or with the error if "
            "none does in time.");
}

// add_download takes an address by the rule the browser's extension is held to too (the same
// table runs there): white space around it dropped, a control character inside refused as malformed.
TEST_F(Tools, AddressesByTheBrowserHostsRule) {
  for (const auto& c : fixture::handed_address_cases()) {
    SCOPED_TRACE(c.name);
    // The fixture lives through the whole loop, so requests of earlier cases would spoil the count
    // of 1.
    channel_->sent.clear();
    const auto outcome = call("add_download", R"({"url":)" + json::quoted(c.text) + "}");
    if (c.want) {
      EXPECT_FALSE(outcome.is_error) << outcome.text;
      ASSERT_EQ(channel_->sent.size(), 1u);
      EXPECT_EQ(channel_->sent[0].url, *c.want);
    } else {
      EXPECT_TRUE(outcome.is_error);
      // The reason is looked for between " is " and the full stop, as accepted_address puts the
      // quoted address before it.
      EXPECT_NE(outcome.text.find(" is " + c.want.error() + "."), std::string::npos) << outcome.text;
      EXPECT_TRUE(channel_->sent.empty());
    }
  }
}

TEST_F(Tools, RefusedBeforeSending) {
  const struct {
    const char* tool;
    const char* arguments;
    const char* error;
  } cases[] = {
      {"add_download", R"({"url":""})",
       R"("" isn't an address Zaro Download downloads: it takes http, https, ftp and ftps addresses and magnet links.)"},
      {"add_download", R"({"url":"file:///etc/passwd"})",
       R"("file:///etc/passwd" isn't an address Zaro Download downloads: it takes http, https, ftp and ftps addresses and magnet links.)"},
      {"add_download", R"({"url":"mailto:a@b.c"})",
       R"("mailto:a@b.c" isn't an address Zaro Download downloads: it takes http, https, ftp and ftps addresses and magnet links.)"},
      {"add_download", R"({"url":"example.com/a.zip"})",
       R"("example.com/a.zip" isn't an address Zaro Download downloads: it takes http, https, ftp and ftps addresses and magnet links.)"},
      {"pause_downloads", R"({"ids":[]})", "No download ids given (list_downloads shows them)."},
      {"remove_downloads", R"({"ids":[]})", "No download ids given (list_downloads shows them)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto outcome = call(c.tool, c.arguments);
    EXPECT_TRUE(outcome.is_error);
    EXPECT_EQ(outcome.text, c.error);
  }
  EXPECT_TRUE(channel_->sent.empty());

  // The message is built in two layers: read_args puts the argument's name in front of the
  // reader's text, and arguments_or_error adds the tool's name and the closing full stop.
  const auto bad = call("list_downloads", R"({"limit":-1})");
  EXPECT_TRUE(bad.is_error);
  EXPECT_EQ(bad.text, "Invalid arguments for list_downloads: `limit`: invalid value: integer `-1`, expected u64.");
  // Called on the server directly, since an unknown name comes back as the error side of the
  // result, which the fixture's call treats as a failure.
  EXPECT_EQ(server_.call("no_such_tool", *json::parse("{}")).error().message, "Unknown tool: no_such_tool");
  EXPECT_TRUE(channel_->sent.empty());
}

TEST_F(Tools, RepliesAndFailuresWordedForTheAssistant) {
  const std::string not_running = "Zaro Download isn't running. Ask the user to start it, then try again. ";
  // Failures come in two forms: an unexpected value from the channel itself, or a string that
  // arrives as a normal reply and has to be recognised as a refusal.
  const struct {
    const char* name;
    std::expected<std::string, std::string> reply;
    const char* tool;
    std::string text;
    bool is_error;
  } cases[] = {
      {"not running", std::unexpected(std::string("not running: no data dir")), "start_queue",
       not_running + "(not running: no data dir)", true},
      {"denied", std::string("denied"), "pause_downloads",
       "Zaro Download refused the request: its channel file (ipc.json) is from another start. Ask the user to restart the app.",
       true},
      {"timeout", std::string("timeout"), "list_downloads",
       "Zaro Download didn't answer in time (a dialog may be open in it); try again.", true},
      {"api off", std::string(R"j({"error":"the automation API is off (zarodownload-cli api on)","code":"api-off"})j"),
       "list_downloads",
       "Zaro Download's automation API is off. Ask the user to turn it on once with `zarodownload-cli api on` (it stays "
       "on), then try again.",
       true},
      {"other error answer", std::string(R"({"error":"no such queue"})"), "pause_downloads", "Zaro Download: no such queue",
       true},
      {"gone to an add", std::string("gone"), "add_download",
       "Zaro Download is closing and didn't take the request. Ask the user to start it again, then try again.", true},
      {"too-large to an add", std::string("too-large"), "add_download",
       "Zaro Download refused the request: it is too large.", true},
      {"gone to an action", std::string("gone"), "resume_downloads",
       "Zaro Download is closing and didn't take the request. Ask the user to start it again, then try again.", true},
      {"empty reply to start_queue", std::string(""), "start_queue",
       R"(Zaro Download didn't take the request (it answered "").)", true},
      {"list reply that is no list", std::string("[]"), "list_downloads",
       "unreadable answer: invalid length 0, expected struct ListAnswer with 5 elements at line 1 column 2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    channel_->reply = c.reply;
    // Gives each tool arguments that read well, so the outcome depends on the reply alone.
    // "add_download" lacks the final s that the ids branch looks for, so it has its own branch;
    // start_queue and list_downloads end up with the empty object.
    const auto outcome = call(c.tool, std::string_view(c.tool) == "add_download" ? R"({"url":"https://h/f"})"
                                      : std::string_view(c.tool).ends_with("downloads") && std::string_view(c.tool) != "list_downloads"
                                          ? R"({"ids":[1]})"
                                          : "{}");
    EXPECT_EQ(outcome.is_error, c.is_error);
    EXPECT_EQ(outcome.text, c.text);
  }
}

// Builds a list reply with ids 1 to count in rising order, the reverse of what list_result
// returns. Odd ids are Complete and even ones Queued, so 150 rows hold 75 of either. The file
// names are in mixed case, as File12.ZIP.
std::string rows(int count) {
  std::string out = R"({"downloads":[)";
  for (int id = 1; id <= count; ++id) {
    if (id > 1) out += ',';
    const char* status = id % 2 ? "Complete" : "Queued";
    out += R"({"id":)" + std::to_string(id) + R"(,"file":"File)" + std::to_string(id) + R"(.ZIP","url":"http://h/)" +
           std::to_string(id) + R"(","path":"/d","status":")" + status +
           R"(","size":null,"downloaded":0,"speed":0,"added":null})";
  }
  return out + R"(],"speed":5})";
}

// These three helpers read a result without checks, so it must be a list result; first_id also
// needs at least one row in it.
int matching_of(const std::string& result) { return static_cast<int>(*json::parse(result)->find("matching")->as_u64()); }
std::size_t shown_of(const std::string& result) { return json::parse(result)->find("downloads")->items().size(); }
std::uint64_t first_id(const std::string& result) {
  return *json::parse(result)->find("downloads")->items().front().find("id")->as_u64();
}

TEST(ListResult, FiltersOrderAndLimit) {
  const std::string reply = rows(150);
  // With no arguments the default limit cuts 150 rows to 100, while matching counts before the
  // cut. The first row is 150, the highest id, though it came last in the reply.
  const auto all = mcp::list_result(reply, {});
  ASSERT_TRUE(all);
  EXPECT_EQ(matching_of(*all), 150);
  EXPECT_EQ(shown_of(*all), 100u);
  EXPECT_EQ(first_id(*all), 150u);

  // A limit of 0 is a real limit and isn't taken as left out: no rows, but the count stays.
  const auto none = mcp::list_result(reply, {.status = {}, .search = {}, .limit = 0});
  EXPECT_EQ(shown_of(*none), 0u);
  EXPECT_EQ(matching_of(*none), 150);

  // White space around a status and its case don't matter. The 75 odd ids match, and 149 is the
  // highest of them.
  const auto complete = mcp::list_result(reply, {.status = "  complete ", .search = {}, .limit = {}});
  EXPECT_EQ(matching_of(*complete), 75);
  EXPECT_EQ(first_id(*complete), 149u);
  EXPECT_EQ(matching_of(*mcp::list_result(reply, {.status = "   ", .search = {}, .limit = {}})), 150);

  // Matches File12.ZIP alone: File120.ZIP has a 0 where the text has a dot, and File112.ZIP has a
  // second 1 where the text has a 2.
  const auto search = mcp::list_result(reply, {.status = {}, .search = " file12.zip", .limit = {}});
  EXPECT_EQ(matching_of(*search), 1);
  EXPECT_EQ(first_id(*search), 12u);

  const auto unknown = mcp::list_result(reply, {.status = "done\"x", .search = {}, .limit = {}});
  // Asserted, since error() below may be read only on a failed result.
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(),
            R"(Unknown status "done\"x": use one of ["Queued", "Downloading", "Stopped", "Complete", "Error"].)");
}

}  // namespace
