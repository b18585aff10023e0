#pragma once
// The release look-ups an install makes before it downloads anything: one HTTP client per
// install, whole answers read into memory, and checksum lists accepted only with a valid
// signature by their publisher's pinned key.

#include "tools/update/signature.h"
#include "tools/update/update_error.h"

#include <asio/awaitable.hpp>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace rt {
class Runtime;
}
namespace download {
class DownloadClient;
struct DownloadOptions;
}  // namespace download

namespace tools_update {

using ClientPtr = std::shared_ptr<const download::DownloadClient>;

inline constexpr std::size_t kMaxAnswerBytes = 16u << 20;

// The client for the look-ups of one install: the options' network choices through the engine's
// rule for the program's own requests, with the tools' user agent (or the one given); a proxy
// other than the system's in the options is used as it is. Adapter when the chosen adapter can't
// be used, Network when the client can't be built.
[[nodiscard]] std::expected<ClientPtr, ToolUpdateError> release_client(rt::Runtime& runtime,
                                                                       const download::DownloadOptions& options,
                                                                       std::string_view address);
[[nodiscard]] std::expected<ClientPtr, ToolUpdateError> release_client(rt::Runtime& runtime,
                                                                       const download::DownloadOptions& options,
                                                                       std::string_view address,
                                                                       std::string_view user_agent);
// GET, a 2xx status and the whole body (at most kMaxAnswerBytes); Network otherwise.
asio::awaitable<std::expected<std::string, ToolUpdateError>> fetch_bytes(ClientPtr client, std::string address);
// The list, then its signature; the verifier (run on the blocking pool) must say yes, else
// NotSigned. The list comes back as text with invalid UTF-8 replaced.
asio::awaitable<std::expected<std::string, ToolUpdateError>> fetch_signed_list(rt::Runtime& runtime, ClientPtr client,
                                                                               std::string list_address,
                                                                               std::string signature_address,
                                                                               Verifier verifier);

}  // namespace tools_update
