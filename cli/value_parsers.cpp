/*
 * Turns the text of command line options into typed values, or into an error string ready to show
 * to the user. The integer parsers share parse_magnitude, which sees only what follows the sign,
 * while each caller decides which signs it takes. URLs, checksums and DNS servers go to the
 * engine's own parsers, and the code here adds the option's shorthand forms and wording. Each
 * function returns at the first problem, so a caller gets either a complete value or one message.
 */
#include "cli/value_parsers.h"
#include "core/ascii.h"
#include "core/decimal_number.h"

#include "engine/net/dns_providers.h"
#include "engine/files/verify.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace cli {
namespace {

constexpr std::string_view kEmpty = "cannot parse integer from empty string";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
constexpr std::string_view kTooSmall = "number too small to fit in target type";

// Tells whether a byte may stand in an HTTP header name. It takes unsigned char because
// std::isalnum is undefined for negative values, which a plain char can hold for bytes above 0x7F.
bool is_tchar(unsigned char c) {
  if (std::isalnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The digits after an optional sign; true when `negative`.
std::expected<std::uint64_t, std::string> parse_magnitude(std::string_view digits) {
  // Plus is refused here because the caller has already taken one sign off; "++5" must fail.
  if (const auto value = decimal::read_unsigned(digits, std::numeric_limits<std::uint64_t>::max(), decimal::Plus::refused))
    return *value;
  // Digits only, but more than 64 bits hold.
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos)
    return std::unexpected(std::string(kTooLarge));
  // Also reached with no digits at all, as after a lone "+". Empty input is reported by the
  // callers before they strip a sign.
  return std::unexpected(std::string(kInvalidDigit));
}

}  // namespace

std::expected<std::uint64_t, std::string> parse_u64(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string(kEmpty));
  // Only a plus is removed. A minus stays in the text and fails as an invalid digit.
  if (text.front() == '+') text.remove_prefix(1);
  return parse_magnitude(text);
}

// Accepts 1 to 128. The sign is read apart from the digits, and the checks run from widest to
// narrowest: 64 unsigned bits, then the signed 64-bit range, then 1 to 128. So a huge number is
// called too large or too small, and a merely unsuitable one gets the range.
std::expected<std::uint32_t, std::string> parse_connections(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string(kEmpty));
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const auto magnitude = parse_magnitude(text);
  if (!magnitude) return std::unexpected(magnitude.error());
  constexpr auto kMaxI64 = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative && *magnitude > kMaxI64) return std::unexpected(std::string(kTooLarge));
  // The negative side reaches one further: 9223372036854775808 is a valid magnitude after a minus,
  // so it falls through to the range message.
  if (negative && *magnitude > kMaxI64 + 1) return std::unexpected(std::string(kTooSmall));
  // The magnitude has lost its sign, so the message puts it back. "-0" is left to the next check
  // and reported as "0 is not in 1..=128".
  if (negative && *magnitude != 0) {
    return std::unexpected(fmt::format("-{} is not in 1..=128", *magnitude));
  }
  if (*magnitude < 1 || *magnitude > 128) return std::unexpected(fmt::format("{} is not in 1..=128", *magnitude));
  return static_cast<std::uint32_t>(*magnitude);
}

// Splits at commas and keeps order and duplicates. For "0," the first piece is "0" and start
// becomes 2, the text's length; substr allows that and yields an empty piece, which parse_u64
// rejects. Empty input fails the same way.
std::expected<std::vector<std::uint64_t>, std::string> parse_file_numbers(std::string_view text) {
  std::vector<std::uint64_t> out;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    const auto piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    auto n = parse_u64(piece);
    if (!n) return std::unexpected(n.error());
    out.push_back(*n);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::expected<url::Url, std::string> parse_url_option(std::string_view text) {
  auto parsed = url::Url::parse(text);
  if (parsed) return std::move(*parsed);
  // The friendlier messages are chosen only after parsing has failed; a URL that parses is
  // returned before any of them.
  if (parsed.error().kind == url::UrlErrorKind::missing_scheme) return std::unexpected("relative URL without a base");
  // `get` takes a web or FTP address; a torrent has its own command.
  if (ascii::iequals(text.substr(0, 7), "magnet:")) return std::unexpected("a magnet link: download it with `torrent-get`");
  return std::unexpected(std::string(parsed.error().message()));
}

// Every failure gives the same message, which lists the accepted digests.
std::expected<verify::Hash, std::string> parse_checksum_option(std::string_view text) {
  if (auto hash = verify::parse_checksum(text)) return std::move(*hash);
  return std::unexpected("not a checksum (hex MD5, SHA-1, SHA-256, SHA-512 or CRC32)");
}

std::expected<dns::DnsConfig, std::string> parse_dns_option(std::string_view raw) {
  const auto text = ascii::trim(raw);
  if (text.empty() || ascii::lower(text) == "system") return dns::DnsConfig{};
  if (text.size() >= 8 && text.starts_with("https://")) {
    dns::DnsConfig choice;
    choice.kind = dns::DnsConfig::Kind::Https;
    choice.url = std::string(text);
    choice.label = std::string(text);
    return choice;
  }
  // Splits at the last dash, so a name with a dash of its own would stay whole. An unknown name is
  // no error yet: the text goes on to the server list below.
  if (const auto dash = text.rfind('-'); dash != std::string_view::npos) {
    if (const auto* provider = dns::provider_by_name(ascii::lower(text.substr(0, dash)))) {
      // Kept as typed for the label and the messages; only the lowercase copy is compared.
      const auto transport_text = text.substr(dash + 1);
      const auto transport = ascii::lower(transport_text);
      dns::DnsTransport kind{};
      if (transport == "plain") {
        kind = dns::DnsTransport::Plain;
      } else if (transport == "tls") {
        kind = dns::DnsTransport::Tls;
      } else if (transport == "https") {
        kind = dns::DnsTransport::Https;
      } else {
        return std::unexpected(fmt::format("`{}`: plain, tls or https", transport_text));
      }
      if (provider->key == "nextdns" && kind == dns::DnsTransport::Plain) {
        return std::unexpected(fmt::format("{} isn't offered as {}", provider->display_name, transport_text));
      }
      return dns::provider_endpoint(*provider, kind, "", false,
                                    fmt::format("{} ({})", provider->display_name, transport_text));
    }
  }
  // The port applies to entries that give none. On failure the message quotes the entry that
  // failed, not the whole list.
  auto servers = dns::parse_server_list(text, dns::kPlainPort);
  if (!servers) {
    return std::unexpected(
        fmt::format("`{}`: not a DNS server's address, a service or an https:// address", servers.error().entry));
  }
  dns::DnsConfig choice;
  choice.kind = dns::DnsConfig::Kind::Plain;
  choice.servers = std::move(*servers);
  choice.label = std::string(text);
  return choice;
}

std::expected<http::HeaderList, std::string> parse_headers(const std::vector<std::string>& lines) {
  http::HeaderList out;
  for (const auto& line : lines) {
    // The first colon ends the name, so the value may hold more: "X: a:b" gives "X" and "a:b".
    const auto colon = line.find(':');
    if (colon == std::string::npos) return std::unexpected(fmt::format("header `{}` needs `Name: value`", line));
    const auto name = ascii::trim(std::string_view(line).substr(0, colon));
    // The empty check is needed because all_of is true for an empty range, which would let ": x"
    // through.
    if (name.empty() || !std::ranges::all_of(name, [](char c) { return is_tchar(static_cast<unsigned char>(c)); })) {
      return std::unexpected("invalid HTTP header name");
    }
    const auto value = ascii::trim(std::string_view(line).substr(colon + 1));
    // Refuses control bytes except tab, which includes CR and LF, so a value cannot break out of
    // its header line. Without the cast, bytes above 0x7F could be negative and fail the
    // comparison with 0x20. An empty value passes.
    const bool value_ok = std::ranges::all_of(value, [](char ch) {
      const auto c = static_cast<unsigned char>(ch);
      return c == '\t' || (c >= 0x20 && c != 0x7F);
    });
    if (!value_ok) return std::unexpected("failed to parse header value");
    // name and value are views into line, so the header gets its own copies.
    out.push_back(http::Header{std::string(name), std::string(value)});
  }
  return out;
}

}  // namespace cli
