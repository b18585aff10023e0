#pragma once
// Small pure readings of answers and addresses shared by the request path and the transfer code:
// header values as text, the cookies that move into the next request, which request headers
// survive a change of address, Retry-After, Content-Range and web-page tests. None of them keeps
// state or does I/O; every one may be called from any thread.
//
// "Visible" below: every byte is 32..126 or TAB. A value that is not visible counts as absent
// wherever text is needed, unless said otherwise.

#include "core/url.h"
#include "engine/download_error.h"
#include "engine/http/http_header.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace download {

struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total{};  // absent for "*"
  bool operator==(const ContentRange&) const = default;
};

[[nodiscard]] bool is_visible(std::string_view value);

// The first value of the header, as UTF-8 when it is valid UTF-8, else byte by byte as Latin-1.
// Returned even when it is not visible.
[[nodiscard]] std::optional<std::string> header_string(std::span<const http::Header> headers, std::string_view name);
// The first value when it is visible.
[[nodiscard]] std::optional<std::string> header_text_if_visible(std::span<const http::Header> headers,
                                                                std::string_view name);

// The port of the address, else its scheme's (http/ws 80, https/wss 443, ftp 21), else nothing.
[[nodiscard]] std::optional<std::uint16_t> effective_port(const url::Url& address);

// "name=value" of every visible Set-Cookie value that has one, in order (attributes dropped).
[[nodiscard]] std::vector<std::string> set_cookie_list(std::span<const http::Header> answer_headers);
// Puts the cookies into the Cookie header: pieces of the same names are replaced, the new ones
// go last. An empty list, or a result that is no valid header value, leaves the headers alone.
void merge_cookies(http::HeaderList& request_headers, const std::vector<std::string>& cookies);
// A copy of the headers for a request to `to`: Cookie, Authorization and Proxy-Authorization are
// kept only for the same host and effective port (two Google Drive hosts count as one), and never
// from https to another scheme.
[[nodiscard]] http::HeaderList headers_for_new_address(const http::HeaderList& headers, const url::Url& from,
                                                       const url::Url& to);

// The wait Retry-After asks for: seconds, or the time until an HTTP date (zero once it passed).
// Nothing when the header is absent, not visible or unreadable.
[[nodiscard]] std::optional<std::chrono::milliseconds> retry_after(std::span<const http::Header> answer_headers);
[[nodiscard]] std::optional<std::chrono::milliseconds> retry_after(std::span<const http::Header> answer_headers,
                                                                   std::chrono::system_clock::time_point now);

// "bytes first-last/total" or "bytes first-last/*". BadRange with an empty text when the header is
// missing or not visible, with the whole value when it does not read; the numbers are not checked
// against each other.
[[nodiscard]] Result<ContentRange> parse_content_range(std::span<const http::Header> answer_headers);

// The schemes of the login challenges in every WWW-Authenticate header, in order, each once, as
// the server wrote them ("Digest", "Basic"). Values that are not visible are skipped.
[[nodiscard]] std::vector<std::string> login_schemes(std::span<const http::Header> answer_headers);

// The Status error of an answer: for a 401, with its login schemes joined by ", ".
[[nodiscard]] DownloadError::Status status_of(int status, std::span<const http::Header> answer_headers);

// 403 with a cf-mitigated header whose first value is "challenge" in any case.
[[nodiscard]] bool is_cloudflare_challenge(int status, std::span<const http::Header> answer_headers);

// "text/html" or "application/xhtml+xml" before any parameters, any case.
[[nodiscard]] bool is_html_type(std::string_view content_type);
// A visible Content-Type that is_html_type accepts.
[[nodiscard]] bool answer_is_html(std::span<const http::Header> answer_headers);
// The content type when given, else the extension of the path's last component (htm, html, xhtml,
// shtml in any case).
[[nodiscard]] bool looks_like_html_page(const std::filesystem::path& path, std::optional<std::string_view> content_type);

// http, https, ftp, ftps or ftpes: the schemes the engine downloads.
[[nodiscard]] bool is_supported_address(const url::Url& address);

}  // namespace download
