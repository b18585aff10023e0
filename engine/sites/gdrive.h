#pragma once
// Google Drive addresses as the request path needs them: recognising the service's hosts, reading
// a file or folder link, the direct download (or export) address and the open link of a file, the
// download that a confirmation page leads to, and the refusals the service answers with. Pure
// logic over addresses and page text: no requests, no state; any thread.

#include "core/url.h"
#include "engine/refusal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace gdrive {

enum class DriveKind : std::uint8_t { Document, Spreadsheets, Presentation, Drawings, File, Folder };

struct DriveLink {
  std::string id{};
  std::optional<std::string> resource_key{};
  std::optional<std::string> account{};  // the account index ("u/1", or authuser)
  DriveKind kind = DriveKind::File;
  bool operator==(const DriveLink&) const = default;
};

struct DriveFileRef {
  std::string id{};
  std::optional<std::string> resource_key{};
  bool operator==(const DriveFileRef&) const = default;
};

// At least 25 characters, each an ASCII letter or digit, '-' or '_'.
[[nodiscard]] bool is_valid_id(std::string_view text);
// The first non-empty value of the key among the form-decoded query pairs.
[[nodiscard]] std::optional<std::string> query_value(const url::Url& address, std::string_view key);
// The value of the one `id` key when it is a valid id; nothing without one or with two.
[[nodiscard]] std::optional<std::string> query_id(const url::Url& address);
// The address on another host and path: scheme and port kept; user, fragment and query dropped;
// the pairs form-encoded as the new query, in order. Nothing when the host is refused.
[[nodiscard]] std::optional<url::Url> rebuild_address(const url::Url& address, std::string_view host,
                                                      std::string_view path,
                                                      const std::vector<std::pair<std::string, std::string>>& pairs);

// An http or https address on one of the three Drive hosts (web, documents, file content).
[[nodiscard]] bool is_drive_address(const url::Url& address);
// Both are Drive addresses with equal effective ports (two without any count as equal).
[[nodiscard]] bool both_drive_same_port(const url::Url& a, const url::Url& b);

// The link a Drive address names: a file, a folder view, a document...; nothing otherwise.
[[nodiscard]] std::optional<DriveLink> parse_address(const url::Url& address);
// The file an address names (also a file-content address that already carries confirm).
[[nodiscard]] std::optional<DriveFileRef> file_ref(const url::Url& address);
// The address names one file or document, not a folder.
[[nodiscard]] bool is_file_link(const url::Url& address);
// The Drive web host's /open link for the file; nothing without a file id.
[[nodiscard]] std::optional<url::Url> open_link_for(const url::Url& address);
// The file-content download address of a file, or the export address of a document; nothing for
// folders, other addresses, and when it would be the address itself.
[[nodiscard]] std::optional<url::Url> direct_address(const url::Url& address);

// Folder for a Drive folder-view address.
[[nodiscard]] std::optional<download::Refusal> folder_refusal(const url::Url& address);
// SignIn when a Drive request ended on Google's sign-in host; NoAccess for 401 or 403 from Drive.
[[nodiscard]] std::optional<download::Refusal> classify_refusal(const url::Url& asked, const url::Url& answered,
                                                                int status);

// What a page that Drive answered with instead of the file leads to: nothing, the address to fetch
// instead, or the service's refusal.
using ConfirmOutcome = std::variant<std::monostate, url::Url, download::Refusal>;

// Reads a confirmation page (UTF-8 text): its download form, then its download link, then the
// download address in its script data (https, under the file servers' domain or a Drive host),
// then its error caption.
[[nodiscard]] ConfirmOutcome read_confirm_page(const url::Url& page_address, std::string_view page_text);
// Nothing, without reading the page, when the address is not a Drive address; otherwise the page
// bytes are read as UTF-8 (invalid sequences replaced) and read_confirm_page decides.
[[nodiscard]] ConfirmOutcome follow_confirm_page(const url::Url& page_address, std::string_view page_bytes);

}  // namespace gdrive
