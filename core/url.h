#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace url {

enum class UrlErrorKind : std::uint8_t {
  empty,               // nothing left after trimming
  missing_scheme,      // no "scheme:" and no base to resolve against
  unsupported_scheme,  // a scheme outside the table in url.cpp
  not_hierarchical,    // "scheme:" without "//authority", such as a magnet link
  missing_host,
  invalid_host,  // forbidden characters, failed IDNA, bad IPv4 number
  invalid_ipv6,  // bad literal; zone ids ("%25eth0") are rejected too
  invalid_port,  // not digits or above 65535
  malformed,     // anything else the parser refuses
};

struct UrlError {
  UrlErrorKind kind = UrlErrorKind::malformed;

  // Plain English sentence for users, for example "the port number is not valid".
  [[nodiscard]] std::string_view message() const;
  bool operator==(const UrlError&) const = default;
};

// A parsed absolute address with an authority (http, https, ws, wss, ftp, ftps, socks4, socks4a,
// socks5, socks5h), serialised the WHATWG way. A cheap copyable value; safe to share read-only
// between threads. Parts are stored as serialised: percent-encoded, host in ASCII.
//
// Departures from WHATWG: hosts of non-special schemes (ftps, socks*) are treated as domains
// (lower case, IDNA) rather than opaque hosts; "file:" and opaque schemes are rejected; libidn2
// applies IDNA2008 rules, so a few symbols browsers accept (such as U+2603) are rejected.
class Url {
 public:
  Url() = default;  // empty value: href() is "", every accessor is empty

  // `text` is an absolute address; fails with the first problem found.
  [[nodiscard]] static std::expected<Url, UrlError> parse(std::string_view text);
  // `text` may also be relative to `base` (a redirect Location: "../b?q", "//host/x", "?q", "#f").
  [[nodiscard]] static std::expected<Url, UrlError> parse(std::string_view text, const Url& base);
  // The same as parse(text), quicker for a text that is some address's href() already, as a stored
  // address is: such a text is taken apart as it stands, without libcurl; any other goes to parse.
  [[nodiscard]] static std::expected<Url, UrlError> parse_stored(std::string_view text);
  // A magnet link ("magnet:?xt=..."; the scheme in any letter case): an address without a host,
  // only a query and perhaps a fragment, percent-encoded where the URL Standard encodes a query.
  // `parse` refuses magnet links, so only code that means to hold one gets one. Fails with
  // not_hierarchical when the text is no magnet link.
  [[nodiscard]] static std::expected<Url, UrlError> magnet(std::string_view text);

  [[nodiscard]] bool empty() const { return href_.empty(); }
  [[nodiscard]] const std::string& href() const { return href_; }
  [[nodiscard]] std::string_view scheme() const { return scheme_; }  // lower case, no ':'
  [[nodiscard]] std::string_view username() const { return username_; }
  [[nodiscard]] std::string_view password() const { return password_; }
  // Lower-case ASCII; IPv6 literals in brackets ("[::1]").
  [[nodiscard]] std::string_view host() const { return host_; }
  // host() without IPv6 brackets, for resolvers and sockets.
  [[nodiscard]] std::string_view host_unbracketed() const;
  // Absent when not given or equal to the scheme's WHATWG default (so absent from href()).
  [[nodiscard]] std::optional<std::uint16_t> port() const { return port_; }
  // port(), else the scheme's usual port: http/ws 80, https/wss 443, ftp 21, ftps 990, socks 1080.
  [[nodiscard]] std::optional<std::uint16_t> port_or_default() const;
  // "/" at least for special schemes; may be "" for the others.
  [[nodiscard]] std::string_view path() const { return path_; }
  [[nodiscard]] std::optional<std::string_view> query() const;     // without '?'
  [[nodiscard]] std::optional<std::string_view> fragment() const;  // without '#'
  // http, https, ws, wss, ftp: the schemes WHATWG gives default ports and "/" paths.
  [[nodiscard]] bool is_special() const;

  [[nodiscard]] Url without_fragment() const;

  bool operator==(const Url& other) const { return href_ == other.href_; }

 private:
  friend struct UrlBuilder;
  void rebuild_href();

  std::string scheme_, username_, password_, host_, path_;
  std::optional<std::uint16_t> port_;
  std::optional<std::string> query_, fragment_;
  std::string href_;
};

// "%XX" (two hexadecimal digits) becomes that byte; any other '%' stays as it is. The result may
// hold any bytes.
[[nodiscard]] std::string percent_decode(std::string_view text);
// Every byte but the unreserved characters (ASCII letters, digits and "-._~") and those of `kept`
// as "%XX" (upper-case hexadecimal digits), libcurl's escaping.
[[nodiscard]] std::string percent_encode(std::string_view text, std::string_view kept = {});

// The scheme a reference begins with ("file" for "file:///x", in lower case, no ':'); none for a
// relative reference ("/a", "../b", "//host/c").
[[nodiscard]] std::optional<std::string> scheme_of(std::string_view text);

}  // namespace url
