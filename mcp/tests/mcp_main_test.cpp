// The program's command line: the version line and the usage line, both exiting 0; and a session
// on its standard input and output.
#include "core/json_value.h"
#include "mcp/server.h"
#include "testing/child_process.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// One run of the program with a single argument. The wanted text is an owned string, not a
// pointer, because the version line is put together at run time from mcp::kVersion.
struct ArgCase {
  const char* name;
  const char* argument;
  std::string want;
};

TEST(McpProgram, VersionAndUsageLines) {
  const std::string version = "zarodownload-mcp " + std::string(mcp::kVersion) + "\n";
  const std::string usage =
      "zarodownload-mcp: Zaro Download's MCP server, for AI assistants. The assistant starts it (no arguments, or "
      "--data <folder> for a program started with --data <folder>) and talks to it on stdin and stdout. Setup: "
      "https://zarodownload.app/help/ai-assistants.html\n";
  // The word serve stands for an argument the program does not recognise: it gets the usage text
  // and status 0 too, so the exit status does not tell a mistyped argument from --help.
  const ArgCase cases[] = {
      {"long version", "--version", version},
      {"short version", "-V", version},
      {"help", "--help", usage},
      {"anything else", "serve", usage},
  };
  const auto folder = fixture::make_temp_folder("mcp-main");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The four runs share this path, so the exact comparison below holds only if a run leaves
    // nothing of the text before it.
    const auto output = folder / "output.txt";
    EXPECT_EQ(fixture::run_child({ZD_MCP_PATH, c.argument}, output, ""), 0);
    EXPECT_EQ(fixture::read_text_file(output), c.want);
  }
  std::filesystem::remove_all(folder);
}

// A call whose arguments have the wrong kind is answered as the tool's error, naming the argument,
// under the revision the server negotiates (no program runs: nothing is asked of it).
TEST(McpProgram, WrongArgumentsAreTheToolsErrorOverStdio) {
  const fixture::TempFolder home("mcp-session", fixture::kPrivateFolder);
  // Set before the child starts, since a process takes its environment at launch. Both paths lie
  // under home, which is declared first and so is destroyed after these two guards.
  const fixture::ScopedEnv data("VORQ_DATA_DIR", (home.path() / "data").string());
  const fixture::ScopedEnv xdg("XDG_DATA_HOME", (home.path() / "xdg").string());
  // Each message is one line. The line feeds stand in ordinary literals because a raw literal
  // would keep \n as a backslash and a letter.
  const std::string input =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},)"
      R"("clientInfo":{"name":"t","version":"1"}}})" "\n"
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"add_download","arguments":{"url":7}}})" "\n";
  const auto run = fixture::run_child_for_output({ZD_MCP_PATH}, input);
  EXPECT_EQ(run.status, 0) << run.output;
  std::istringstream lines(run.output);
  std::string line;
  std::vector<json::Value> answers;
  while (std::getline(lines, line)) {
    auto answer = json::parse(line);
    ASSERT_TRUE(answer) << line;
    answers.push_back(std::move(*answer));
  }
  // Three messages give two answers: the initialized notification has no id and gets no reply.
  // Stopping here on another count also keeps the indexing below in range.
  ASSERT_EQ(answers.size(), 2u) << run.output;
  EXPECT_EQ(*answers[0].find("result")->find("protocolVersion")->as_string(), "2025-11-25");
  EXPECT_EQ(answers[1].find("error"), nullptr) << run.output;
  const auto* result = answers[1].find("result");
  ASSERT_NE(result, nullptr) << run.output;
  EXPECT_EQ(result->find("isError")->as_bool(), true);
  EXPECT_EQ(*result->find("content")->items()[0].find("type")->as_string(), "text");
  EXPECT_EQ(*result->find("content")->items()[0].find("text")->as_string(),
            "Invalid arguments for add_download: `url`: invalid type: integer `7`, expected a string.");
}

}  // namespace
