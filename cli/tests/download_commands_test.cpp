/*
 * Drives the get and resume commands with fakes in place of the download service, the link
 * resolver, the timer and the console. A Harness wires those fakes into one CommandContext, and
 * its two methods block until the command's coroutine has ended. The command hands its request,
 * headers and options to FakeService, which stores them and returns a scripted download that is
 * already complete. The tests then compare these records, the captured console text and the
 * returned error. Records are kept in call order, so a test that runs a command twice finds the
 * second request at index 1.
 */
#include "cli/download_commands.h"

#include "cli/tests/fakes.h"
#include "core/runtime.h"
#include "engine/files/state.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace cli {
namespace {

using download::DownloadStage;
using namespace testing;  // the fakes of cli/tests/fakes.h

// Both entry points append to options_seen, while requests and resumed belong to one of them each.
// An index in options_seen therefore matches one in requests only while a test sticks to get.
class FakeService final : public DownloadService {
 public:
  std::unique_ptr<RunningDownload> start(download::DownloadRequest request, download::DownloadOptions options) override {
    requests.push_back(std::move(request));
    options_seen.push_back(std::move(options));
    return finished();
  }
  download::Result<std::unique_ptr<RunningDownload>> resume(const std::filesystem::path& state_file,
                                                            http::HeaderList headers,
                                                            download::DownloadOptions options) override {
    // Recorded before the existence check, so a test can still read the state path and options of
    // a resume that fails.
    resumed.push_back(state_file);
    resume_headers = std::move(headers);
    options_seen.push_back(std::move(options));
    // Only existence decides the outcome here; the content of the state file is not read.
    if (!std::filesystem::exists(state_file)) {
      return std::unexpected(download::DownloadError(download::DownloadError::BadState{"no state file"}));
    }
    return finished();
  }

  std::vector<download::DownloadRequest> requests;
  std::vector<std::filesystem::path> resumed;
  http::HeaderList resume_headers;
  std::vector<download::DownloadOptions> options_seen;

 private:
  // One snapshot is enough, because FakeDownload repeats its last one. Its 3 of 3 bytes agree with
  // the size 3 of the result. The path is fixed, so the expected texts name /d/f.bin whatever
  // output the test asked for.
  static std::unique_ptr<RunningDownload> finished() {
    return std::make_unique<FakeDownload>(std::vector{progress(3, 3, DownloadStage::Complete)},
                                          FinishedDownload{"/d/f.bin", 3});
  }
};

class FakeResolver final : public LinkResolver {
 public:
  explicit FakeResolver(AccountAnswer answer) : answer_(std::move(answer)) {}
  // Gives the same answer for each address and notes which one was asked about; an empty `asked`
  // proves that the command went past the resolver.
  asio::awaitable<AccountAnswer> account_for(const url::Url& address, const download::DownloadOptions&) override {
    asked.push_back(address.href());
    co_return answer_;
  }
  std::vector<std::string> asked;

 private:
  AccountAnswer answer_;
};

// The context points at the harness's own members, so a Harness must not be copied or moved once
// built, and a resolver passed in must outlive it. The tests declare the resolver first for that
// reason.
struct Harness {
  rt::Runtime runtime;
  CapturedConsole c;
  FakeService service;
  CommandContext context;
  explicit Harness(LinkResolver* resolver = nullptr) {
    context.runtime = &runtime;
    context.console = &c.console;
    context.downloads = &service;
    context.resolver = resolver;
    // A new timer without interrupts for each call. Its first wait leaves the clock alone, which
    // is why the expected texts report 0.0 seconds.
    context.make_timer = [] { return std::make_unique<FakeTimer>(); };
  }
  CommandResult get(const Get& command, bool json) {
    // The cli:: qualifier is needed: inside the struct a plain get would find this member and not
    // the command. value() unwraps what block_on returns and leaves the command's own success or
    // error for the test.
    return rt::block_on(runtime, cli::get(command, json, context)).value();
  }
  CommandResult resume(const Resume& command, bool json) {
    return rt::block_on(runtime, cli::resume(command, json, context)).value();
  }
};

// A command with the same output and connection count that the parser gives by default; the
// address must parse, since value() is taken without a check.
Get get_of(std::string address) {
  Get g;
  g.url = url::Url::parse(address).value();
  g.output = ".";
  g.connections = 8;
  return g;
}

TEST(GetCommand, RequestAndOptions) {
  Harness h;
  auto g = get_of("http://127.0.0.1:1/a.bin");
  // This folder exists, so the target has to come out as a TargetFolder, not a file.
  g.output = std::filesystem::temp_directory_path();
  g.connections = 3;
  // X appears twice to show that repeated names stay separate entries in their given order.
  g.headers = {"Accept-Language: fr", "X: 1", "X: 2"};
  g.checksum = verify::Hash{verify::HashAlgo::Crc32, {1, 2, 3, 4}};
  g.dns.kind = dns::DnsConfig::Kind::Https;
  const auto result = h.get(g, false);
  ASSERT_TRUE(result);
  ASSERT_EQ(h.service.requests.size(), 1u);
  const auto& r = h.service.requests[0];
  ASSERT_TRUE(std::holds_alternative<download::TargetFolder>(r.target));
  EXPECT_EQ(std::get<download::TargetFolder>(r.target).path, g.output);
  EXPECT_EQ(r.headers, (http::HeaderList{{"Accept-Language", "fr"}, {"X", "1"}, {"X", "2"}}));
  EXPECT_EQ(r.address.href(), "http://127.0.0.1:1/a.bin");
  const auto& o = h.service.options_seen[0];
  EXPECT_EQ(o.connections, 3u);
  EXPECT_EQ(o.checksum, g.checksum);
  EXPECT_EQ(o.dns.kind, dns::DnsConfig::Kind::Https);
  EXPECT_TRUE(o.adapter.is_none());
  // The harness was built without a resolver, so there is nothing that could supply an unlocker.
  EXPECT_FALSE(o.unlocker);
  EXPECT_EQ(o.user_agent, download::default_options().user_agent);
  // Only the end is compared, since progress text comes before it. The 3 bytes round to 0.00 MB.
  EXPECT_TRUE(h.c.out.str().ends_with("saved /d/f.bin (0.00 MB) in 0.0s\n")) << h.c.out.str();
}

TEST(GetCommand, FileTargetAndAdapterName) {
  Harness h;
  auto g = get_of("http://127.0.0.1:1/a.bin");
  // Nothing exists at this path and it has no trailing slash, so it is taken as the name of the
  // file to write.
  g.output = std::filesystem::temp_directory_path() / "no-such-folder-zd" / "x.bin";
  g.adapter = "zd-no-such-adapter";
  ASSERT_TRUE(h.get(g, false));
  const auto& r = h.service.requests.at(0);
  ASSERT_TRUE(std::holds_alternative<download::TargetFile>(r.target));
  EXPECT_EQ(std::get<download::TargetFile>(r.target).path, g.output);
  const auto& adapter = h.service.options_seen.at(0).adapter;
  // A name made up for this test does not fail the command; it travels on in the options as a bare
  // name.
  ASSERT_NE(adapter.name_only(), nullptr);
  EXPECT_EQ(*adapter.name_only(), "zd-no-such-adapter");

  // A trailing slash names a folder, also one that does not exist yet.
  g.output = std::filesystem::temp_directory_path() / "no-such-folder-zd" / "";
  // Appending the empty path left a trailing separator, and that alone makes the missing path a
  // folder.
  ASSERT_TRUE(h.get(g, false));
  const auto& folder = h.service.requests.at(1);
  ASSERT_TRUE(std::holds_alternative<download::TargetFolder>(folder.target));
  EXPECT_EQ(std::get<download::TargetFolder>(folder.target).path, g.output);
}

TEST(GetCommand, BadHeaderStartsNothing) {
  Harness h;
  auto g = get_of("http://127.0.0.1:1/a.bin");
  // Without a colon there is no name and value to split, and the command has to end before it
  // reaches the service.
  g.headers = {"Accept-Language"};
  const auto result = h.get(g, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "header `Accept-Language` needs `Name: value`");
  EXPECT_TRUE(h.service.requests.empty());
}

TEST(GetCommand, DebridStep) {
  auto unlocker = std::make_shared<download::Unlocker>();
  struct Case {
    const char* name;
    AccountAnswer answer;
    bool json;
    bool direct;
    std::string out_start;
    std::string err;
    bool asked;
    bool unlocked;
  };
  // The start of the output shows whether a service was announced: without one, the text begins
  // with the carriage return of the progress line and the JSON with a progress object. The failure
  // row expects its warning on standard error even with JSON on, and the download still goes ahead
  // without an unlocker. The direct row offers an account but expects that nobody asks for it.
  const Case kCases[] = {
      {"account, text", DebridClient{"Real-Debrid", unlocker}, false, false, "through Real-Debrid\n", "", true, true},
      {"account, json", DebridClient{"Real-Debrid", unlocker}, true, false,
       "{\"event\":\"through\",\"service\":\"Real-Debrid\"}\n", "", true, true},
      {"no account", NoAccount{}, false, false, "\r", "", true, false},
      {"failure", AccountFailure{"host list unreachable"}, true, false, "{\"connections\"",
       "warning: host list unreachable; downloading the address itself\n", true, false},
      {"direct", DebridClient{"Real-Debrid", unlocker}, false, true, "\r", "", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Resolver and harness are new for each row, so the count of questions and index 0 below
    // belong to this row alone.
    FakeResolver resolver(c.answer);
    Harness h(&resolver);
    auto g = get_of("https://host.example/file");
    g.direct = c.direct;
    ASSERT_TRUE(h.get(g, c.json));
    EXPECT_TRUE(h.c.out.str().starts_with(c.out_start)) << h.c.out.str();
    EXPECT_EQ(h.c.err.str(), c.err);
    EXPECT_EQ(resolver.asked.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(h.service.options_seen.at(0).unlocker != nullptr, c.unlocked);
  }
}

TEST(ResumeCommand, UnreadableStateSkipsDebrid) {
  FakeResolver resolver(NoAccount{});
  Harness h(&resolver);
  Resume r;
  r.state = std::filesystem::temp_directory_path() / "zd-missing.bin.vorq.json";
  r.connections = 2;
  const auto result = h.resume(r, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message,
            download::display_error(download::DownloadError::BadState{"no state file"}));
  // With no state file there is no address to ask about, yet the service is still called, and its
  // error becomes the command's.
  EXPECT_TRUE(resolver.asked.empty());
  EXPECT_EQ(h.service.options_seen.at(0).connections, 2u);
}

TEST(ResumeCommand, ReadableStateAsksAboutItsAddress) {
  const fixture::TempFolder folder("zd-cli-resume");
  const auto& dir = folder.path();
  state::ResumeState record;
  record.url = url::Url::parse("http://127.0.0.1:9/r.bin").value();
  record.final_url = record.url;
  record.dest = dir / "r.bin";
  record.size = 10;
  const auto state_file = state::state_file_path(record.dest);
  ASSERT_TRUE(state::write_fields(record, state_file));
  // The temporary stream closes at the end of this statement, so the ten bytes, as many as
  // record.size, are written before resume runs.
  std::ofstream(state::part_file_path(record.dest)) << "0123456789";
  FakeResolver resolver(NoAccount{});
  Harness h(&resolver);
  Resume r;
  r.state = state_file;
  r.connections = 8;
  r.headers = {"Cookie: id=1"};
  ASSERT_TRUE(h.resume(r, true));
  EXPECT_EQ(resolver.asked, std::vector<std::string>{"http://127.0.0.1:9/r.bin"});
  EXPECT_EQ(h.service.resumed, std::vector<std::filesystem::path>{state_file});
  EXPECT_EQ(h.service.resume_headers, (http::HeaderList{{"Cookie", "id=1"}}));
  EXPECT_TRUE(h.c.out.str().ends_with("\"event\":\"done\",\"path\":\"/d/f.bin\",\"seconds\":0.0,\"size\":3}\n"))
      << h.c.out.str();
}

// A state file of an older get names its file relative to the folder get ran in: resumed from
// another folder, the command says which folder to run it in, before any download starts.
TEST(ResumeCommand, RelativeTargetFromAnotherFolder) {
  const fixture::TempFolder folder("zd-cli-resume");
  // Symbolic links are resolved first because the expected message spells out this folder in full.
  const auto dir = std::filesystem::weakly_canonical(folder.path());
  std::filesystem::create_directories(dir / "ran" / "sub");
  state::ResumeState record;
  record.url = url::Url::parse("http://127.0.0.1:9/r.bin").value();
  record.final_url = record.url;
  // The state file lies in ran/sub and the name in it is ./sub/r.bin. Taking sub/r.bin off the end
  // of ran/sub/r.bin leaves ran, the folder the message must name.
  record.dest = "./sub/r.bin";
  record.size = 10;
  const auto state_file = dir / "ran" / "sub" / "r.bin.vorq.json";
  ASSERT_TRUE(state::write_fields(record, state_file));
  // Spelled out by hand, since a path derived from the relative dest would depend on the current
  // folder.
  std::ofstream(dir / "ran" / "sub" / "r.bin.vorq.part") << "0123456789";
  Harness h;
  Resume r;
  r.state = state_file;
  r.connections = 8;
  const auto result = h.resume(r, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "cannot resume: " + state_file.string() +
                                        " names its file ./sub/r.bin from the folder get ran in: run resume in " +
                                        (dir / "ran").string());
  EXPECT_TRUE(h.service.resumed.empty());

  // From that folder it resumes.
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir / "ran");
  const auto there = h.resume(r, false);
  // Put back before the checks: the current folder belongs to the whole process, and later tests
  // would inherit it.
  std::filesystem::current_path(before);
  // error() is evaluated only when the expectation fails, so it is not read from a successful
  // result.
  EXPECT_TRUE(there) << there.error().message;
  EXPECT_EQ(h.service.resumed, std::vector<std::filesystem::path>{state_file});
}

TEST(DownloadCommands, NotAvailableWithoutEngine) {
  Harness h;
  // A context without a download service makes the command return a plain error instead of using
  // the null pointer.
  h.context.downloads = nullptr;
  const auto result = h.get(get_of("http://127.0.0.1:1/"), false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, kNotAvailable);
}

}  // namespace
}  // namespace cli
