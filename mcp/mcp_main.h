#pragma once
// The entry of zarodownload-mcp: `--version` / `-V` print the version line, any other first
// argument the usage line (both exit 0); without arguments it serves MCP on standard input and
// output until the assistant closes the connection (0), or reports "Error: ..." and exits 1. A
// leading `--data <folder>` (or `--data=<folder>`) names the data folder of the program to drive.

namespace mcp {

int main(int argc, char** argv);

}  // namespace mcp
