// The program's command line: the version line and the usage line, both exiting 0.
#include "mcp/server.h"
#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
  const ArgCase cases[] = {
      {"long version", "--version", version},
      {"short version", "-V", version},
      {"help", "--help", usage},
      {"anything else", "serve", usage},
  };
  const auto folder = fixture::make_temp_folder("mcp-main");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto output = folder / "output.txt";
    EXPECT_EQ(fixture::run_child({ZD_MCP_PATH, c.argument}, output, ""), 0);
    EXPECT_EQ(fixture::read_text_file(output), c.want);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
