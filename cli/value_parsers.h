#pragma once
// The value parsers of command-line mode's grammar and of the download commands. Each gives the
// value or the reason text that follows "invalid value '…' for '…': " in the parser's message.
// Pure; any thread.

#include "core/url.h"
#include "engine/net/dns_config.h"
#include "engine/files/hash.h"
#include "engine/http/http_header.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Decimal digits with an optional leading "+", the whole unsigned 64-bit range. Reasons:
// "cannot parse integer from empty string", "invalid digit found in string",
// "number too large to fit in target type".
[[nodiscard]] std::expected<std::uint64_t, std::string> parse_u64(std::string_view text);
// A signed decimal integer within 1..=128 ("129 is not in 1..=128", "-1 is not in 1..=128").
[[nodiscard]] std::expected<std::uint32_t, std::string> parse_connections(std::string_view text);
// Comma-separated u64 numbers; each piece gives parse_u64's reasons.
[[nodiscard]] std::expected<std::vector<std::uint64_t>, std::string> parse_file_numbers(std::string_view text);
// An absolute address; "relative URL without a base" when it has no scheme.
[[nodiscard]] std::expected<url::Url, std::string> parse_url_option(std::string_view text);
// A checksum text as verify::parse_checksum reads it.
[[nodiscard]] std::expected<verify::Hash, std::string> parse_checksum_option(std::string_view text);
// "system", a provider and transport ("cloudflare-https"), an https:// address, or DNS servers.
// Every choice has its fall-back flag off.
[[nodiscard]] std::expected<dns::DnsConfig, std::string> parse_dns_option(std::string_view text);
// "Name: value" lines in order; a name given twice keeps both. Fails with
// "header `{}` needs `Name: value`", "invalid HTTP header name" or "failed to parse header value".
[[nodiscard]] std::expected<http::HeaderList, std::string> parse_headers(const std::vector<std::string>& lines);

}  // namespace cli
