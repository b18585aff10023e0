#pragma once
// The one rule for an address another program hands over (the browser extension through the
// native-messaging host, an assistant through the MCP server): white space around it is dropped,
// and a control character inside it (a line break, a tab, any other of U+0000 to U+001F, or DEL)
// makes it malformed, whatever its scheme. Pure, any thread.

#include <expected>
#include <string>
#include <string_view>

namespace ipc {

// The address without the white space around it (white_space::trim), or why it is malformed:
// "a malformed address: it holds the control character U+000D".
std::expected<std::string, std::string> handed_address(std::string_view text);

}  // namespace ipc
