#include "engine/sites/response_inspect.h"

#include "core/utf8.h"
#include "core/ascii.h"
#include "core/decimal_number.h"
#include "engine/sites/gdrive.h"
#include "engine/http/http_date.h"
#include "engine/http/http_header.h"
#include "engine/files/internal/unicode.h"
#include "engine/transfer/scheme_table.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace download {
namespace {

// An unsigned decimal that fits 64 bits, one leading '+' allowed.
std::optional<std::uint64_t> read_u64(std::string_view text) {
  return decimal::read_unsigned(text);
}

std::string_view name_part(std::string_view cookie) {
  return unicode::trim(cookie.substr(0, cookie.find('=')));
}

void remove_named(http::HeaderList& headers, std::string_view name) {
  std::erase_if(headers, [&](const http::Header& h) { return ascii::iequals(h.name, name); });
}

std::chrono::milliseconds saturating_seconds(std::uint64_t seconds) {
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::chrono::milliseconds::max().count()) / 1000;
  return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(seconds, kMax)) * 1000);
}

}  // namespace

bool is_visible(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 32 && u <= 126);
  });
}

std::optional<std::string> header_string(std::span<const http::Header> headers, std::string_view name) {
  const auto value = http::header_value(headers, name);
  if (!value) return std::nullopt;
  if (utf8::valid(*value)) return std::string(*value);
  std::string out;
  for (char c : *value) unicode::append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

std::optional<std::string> header_text_if_visible(std::span<const http::Header> headers, std::string_view name) {
  const auto value = http::header_value(headers, name);
  if (!value || !is_visible(*value)) return std::nullopt;
  return std::string(*value);
}

std::optional<std::uint16_t> effective_port(const url::Url& address) {
  if (address.port()) return address.port();
  const auto scheme = address.scheme();
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::vector<std::string> set_cookie_list(std::span<const http::Header> answer_headers) {
  std::vector<std::string> out;
  for (const auto& h : answer_headers) {
    if (!ascii::iequals(h.name, "set-cookie") || !is_visible(h.value)) continue;
    const std::string_view pair = unicode::trim(std::string_view(h.value).substr(0, h.value.find(';')));
    if (pair.find('=') != std::string_view::npos) out.emplace_back(pair);
  }
  return out;
}

void merge_cookies(http::HeaderList& request_headers, const std::vector<std::string>& cookies) {
  if (cookies.empty()) return;
  std::vector<std::string_view> new_names;
  for (const auto& c : cookies) new_names.push_back(name_part(c));
  std::vector<std::string> pieces;
  if (const auto* existing = http::find_header(request_headers, "cookie"); existing && is_visible(existing->value)) {
    std::string_view rest = existing->value;
    while (true) {
      const auto semi = rest.find(';');
      const std::string_view piece = unicode::trim(rest.substr(0, semi));
      if (!piece.empty() && std::find(new_names.begin(), new_names.end(), name_part(piece)) == new_names.end())
        pieces.emplace_back(piece);
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
    }
  }
  pieces.insert(pieces.end(), cookies.begin(), cookies.end());
  std::string joined;
  for (const auto& p : pieces) {
    if (!joined.empty()) joined += "; ";
    joined += p;
  }
  if (!http::valid_header_value(joined)) return;
  remove_named(request_headers, "cookie");
  request_headers.push_back(http::Header{"Cookie", std::move(joined)});
}

http::HeaderList headers_for_new_address(const http::HeaderList& headers, const url::Url& from, const url::Url& to) {
  http::HeaderList copy = headers;
  const bool downgrade = from.scheme() == "https" && to.scheme() != "https";
  const bool same_server =
      (from.host() == to.host() && effective_port(from) == effective_port(to)) || gdrive::both_drive_same_port(from, to);
  if (same_server && !downgrade) return copy;
  remove_named(copy, "cookie");
  remove_named(copy, "authorization");
  remove_named(copy, "proxy-authorization");
  return copy;
}

std::optional<std::chrono::milliseconds> retry_after(std::span<const http::Header> answer_headers) {
  return retry_after(answer_headers, std::chrono::system_clock::now());
}

std::optional<std::chrono::milliseconds> retry_after(std::span<const http::Header> answer_headers,
                                                     std::chrono::system_clock::time_point now) {
  const auto value = header_text_if_visible(answer_headers, "retry-after");
  if (!value) return std::nullopt;
  const std::string_view text = unicode::trim(*value);
  if (const auto seconds = read_u64(text)) return saturating_seconds(*seconds);
  const auto date = http_date::parse(text);
  if (!date) return std::nullopt;
  if (*date <= now) return std::chrono::milliseconds(0);
  return std::chrono::duration_cast<std::chrono::milliseconds>(*date - now);
}

Result<ContentRange> parse_content_range(std::span<const http::Header> answer_headers) {
  const auto value = header_text_if_visible(answer_headers, "content-range");
  if (!value) return std::unexpected(DownloadError::BadRange{});
  const auto bad = [&] { return std::unexpected(DownloadError::BadRange{*value}); };
  std::string_view text = *value;
  constexpr std::string_view kUnit = "bytes ";
  if (!text.starts_with(kUnit)) return bad();
  text.remove_prefix(kUnit.size());
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return bad();
  const std::string_view span = text.substr(0, slash);
  const auto dash = span.find('-');
  if (dash == std::string_view::npos) return bad();
  const auto first = read_u64(unicode::trim(span.substr(0, dash)));
  const auto last = read_u64(unicode::trim(span.substr(dash + 1)));
  const std::string_view total_text = unicode::trim(text.substr(slash + 1));
  if (!first || !last) return bad();
  ContentRange out{.first = *first, .last = *last};
  if (total_text != "*") {
    const auto total = read_u64(total_text);
    if (!total) return bad();
    out.total = *total;
  }
  return out;
}

std::vector<std::string> login_schemes(std::span<const http::Header> answer_headers) {
  std::vector<std::string> schemes;
  for (const http::Header& h : answer_headers) {
    if (!ascii::iequals(h.name, "www-authenticate") || !is_visible(h.value)) continue;
    // Challenges and their parameters are separated by commas outside quoted strings; a piece that
    // begins with a token not followed by '=' begins a challenge.
    std::string_view rest = h.value;
    while (!rest.empty()) {
      std::size_t end = 0;
      bool quoted = false;
      for (; end < rest.size() && (quoted || rest[end] != ','); ++end) {
        if (rest[end] == '\\' && quoted && end + 1 < rest.size()) {
          ++end;
        } else if (rest[end] == '"') {
          quoted = !quoted;
        }
      }
      const std::string_view piece = unicode::trim(rest.substr(0, end));
      rest.remove_prefix(std::min(end + 1, rest.size()));
      const std::string_view token = piece.substr(0, piece.find_first_of(" \t="));
      const std::string_view after = unicode::trim(piece.substr(token.size()));
      if (token.empty() || after.starts_with('=')) continue;
      const bool known = std::any_of(schemes.begin(), schemes.end(),
                                     [&](const std::string& s) { return ascii::iequals(s, token); });
      if (!known) schemes.emplace_back(token);
    }
  }
  return schemes;
}

DownloadError::Status status_of(int status, std::span<const http::Header> answer_headers) {
  DownloadError::Status out{static_cast<std::uint16_t>(status)};
  if (status != 401) return out;
  for (const std::string& scheme : login_schemes(answer_headers)) {
    if (!out.login.empty()) out.login += ", ";
    out.login += scheme;
  }
  return out;
}

bool is_cloudflare_challenge(int status, std::span<const http::Header> answer_headers) {
  if (status != 403) return false;
  const auto value = http::header_value(answer_headers, "cf-mitigated");
  return value && ascii::iequals(*value, "challenge");
}

bool is_html_type(std::string_view content_type) {
  const std::string_view type = unicode::trim(content_type.substr(0, content_type.find(';')));
  return ascii::iequals(type, "text/html") || ascii::iequals(type, "application/xhtml+xml");
}

bool answer_is_html(std::span<const http::Header> answer_headers) {
  const auto value = header_text_if_visible(answer_headers, "content-type");
  return value && is_html_type(*value);
}

bool looks_like_html_page(const std::filesystem::path& path, std::optional<std::string_view> content_type) {
  if (content_type && is_html_type(*content_type)) return true;
  const std::string name = unicode::lossy(path.filename().native());
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  for (std::string_view known : {"htm", "html", "xhtml", "shtml"})
    if (ascii::iequals(ext, known)) return true;
  return false;
}

bool is_supported_address(const url::Url& address) { return transfer_for(address.scheme()).has_value(); }

}  // namespace download
