// zarodownload-mcp: the MCP server that AI assistants start (mcp/mcp_main.h).
#include "mcp/mcp_main.h"

int main(int argc, char** argv) { return mcp::main(argc, argv); }
