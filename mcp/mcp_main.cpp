#include "mcp/mcp_main.h"

#include "ipc/data_folder.h"
#include "mcp/app_channel.h"
#include "mcp/server.h"
#include "mcp/tools.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace mcp {

int main(int argc, char** argv) {
  // `--data <folder>`: the data folder of a program started with `--data`, where its channel file is.
  if (argc > 1 && std::string_view(argv[1]).starts_with("--data=")) {
    ipc::set_data_dir(std::string_view(argv[1]).substr(7));
    --argc;
    ++argv;
  } else if (argc > 2 && std::string_view(argv[1]) == "--data") {
    ipc::set_data_dir(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc > 1) {
    const std::string first = argv[1];
    if (first == "--version" || first == "-V") {
      std::printf("zarodownload-mcp %s\n", std::string(kVersion).c_str());
    } else {
      std::printf(
          "zarodownload-mcp: Zaro Download's MCP server, for AI assistants. The assistant starts it (no arguments, or "
          "--data <folder> for a program started with --data <folder>) and talks to it on stdin and stdout. Setup: "
          "https://zarodownload.app/help/ai-assistants.html\n");
    }
    return 0;
  }
  // A closed standard output must show up as a failed write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  const ToolServer tools(std::make_shared<IpcChannel>());
  if (auto served = serve(STDIN_FILENO, STDOUT_FILENO, tools); !served) {
    std::fprintf(stderr, "Error: %s\n", served.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace mcp
