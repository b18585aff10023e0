#pragma once
// The test driver's commands on the node tables of this process, one JSON object per request and
// per answer (the socket's lines, or called directly by an in-process driver):
//   {"op":"windows"}                                   -> {"ok":true,"windows":[{"window","title","frames"}]}
//   {"op":"nodes","window":W}                          -> {"ok":true,"frames":N,"nodes":[...]}
//   {"op":"act","window":W,"id":I,"action":"press"|"set value"|"expand"|"collapse"|"context menu","value":V}
//   {"op":"type","window":W,"text":T}    {"op":"key","window":W,"key":"Ctrl+A"}
//   {"op":"screenshot","window":W,"path":P}
// Errors answer {"ok":false,"error":...}. Any thread.
#include <string>
#include <string_view>

namespace widgets {

[[nodiscard]] std::string driver_command(std::string_view request);

}  // namespace widgets
