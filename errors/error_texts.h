#pragma once
// The sentences users see for a failure, one table for every window, the command line and the
// services. Each sentence is an English template, translated into the current UI language and
// then filled in; it starts in lower case and ends without a full stop, so callers can embed it.
// The error values are only read, never changed: their kinds and codes stay what stored files,
// exit codes and retry rules rely on. Any thread.

#include "debrid/debrid_error.h"
#include "engine/download_error.h"
#include "engine/net/adapter_error.h"
#include "engine/refusal.h"
#include "tools/process/tool_error.h"
#include "tools/update/update_error.h"
#include "torrent/torrent_error.h"

#include <string>
#include <string_view>

namespace errors {

// A download's failure.
[[nodiscard]] std::string user_error_text(const download::DownloadError& error);
// A failure of the HTTP client: the problem, and its lowest cause in brackets unless that cause
// is empty or quotes an address.
[[nodiscard]] std::string client_error_text(const download::ClientError& error);
// Why the chosen network adapter cannot carry a connection.
[[nodiscard]] std::string adapter_error_text(const net::AdapterError& error);
// A failed install or update of an external tool.
[[nodiscard]] std::string update_error_text(const tools_update::ToolUpdateError& error);
// A failed run of an external tool.
[[nodiscard]] std::string tool_run_error_text(const proc::ToolError& error);
// A debrid service's fault, naming the service by its display name ("Real-Debrid").
[[nodiscard]] std::string service_error_text(std::string_view service, const debrid::DebridErrorKind& fault);
[[nodiscard]] std::string service_error_text(std::string_view service, const download::DebridFault& fault);
// A torrent that could not be added, read or run.
[[nodiscard]] std::string torrent_error_text(const torrent::TorrentError& error);
// A system error's text made presentable: a final " (os error N)" cut, white space trimmed,
// final full stops dropped. May be empty.
[[nodiscard]] std::string clean_system_text(std::string_view text);

}  // namespace errors
