/*
 * Turns address text into Url values, and keeps each value's parts and its href in step. The full
 * route cleans the text, settles the scheme, splits and encodes the rest, lets curl resolve it,
 * then reads the parts back into a Url. A shorter route takes apart text that is already in href
 * form and gives up at the first doubt, so the full route decides. Magnet links have a route of
 * their own without host or path. Every route fills the fields first and ends with rebuild_href(),
 * because href_ is stored and not computed on demand.
 */
#include "core/url.h"

#include "core/ascii.h"
#include <arpa/inet.h>
#include <curl/curl.h>
#include <idn2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>

// libcurl's URL API does the splitting, host checks, IPv4 number forms, port parsing, dot
// segments and relative resolution. Before it, prepare() does what curl does not do the WHATWG
// way: trimming, tab/newline removal, backslashes, slash runs after the scheme, the last '@' of
// the authority, IDNA, IPv6 serialisation, "%2e" segments and the percent-encode sets.

namespace url {
namespace {

struct SchemeInfo {
  std::string_view name;
  bool special;  // WHATWG special: default port dropped from href, path at least "/"
  // Special schemes lose this port from the href; for the others it is just the fallback that
  // port_or_default() reports.
  std::uint16_t default_port;
};

constexpr SchemeInfo kSchemes[] = {
    {"http", true, 80},       {"https", true, 443},     {"ws", true, 80},
    {"wss", true, 443},       {"ftp", true, 21},        {"ftps", false, 990},
    {"socks4", false, 1080},  {"socks4a", false, 1080}, {"socks5", false, 1080},
    {"socks5h", false, 1080}, {"ftpes", false, 21},
};

// The match is exact, so a caller with mixed-case text has to lower it first. The pointer refers
// to the constant table and stays valid for the whole run.
const SchemeInfo* find_scheme(std::string_view name) {
  for (const auto& s : kSchemes)
    if (s.name == name) return &s;
  return nullptr;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
std::string clean_input(std::string_view in) {
  // The cast matters where char is signed: without it, bytes from 0x80 up would compare as
  // negative and UTF-8 text would be trimmed.
  auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!in.empty() && is_c0_or_space(in.front())) in.remove_prefix(1);
  while (!in.empty() && is_c0_or_space(in.back())) in.remove_suffix(1);
  std::string out;
  out.reserve(in.size());
  // Spaces inside the text survive this step and are dealt with later, as "%20" in a path for
  // instance.
  for (char c : in)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

// Length of a leading "scheme" when it is followed by ':'.
std::optional<std::size_t> scheme_length(std::string_view s) {
  // A host with a port also fits this pattern: "localhost:8080" yields 9, and parse() then refuses
  // it because "localhost" is not in the scheme table.
  if (s.empty() || !is_alpha(s[0])) return std::nullopt;
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') return i;
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

// Special schemes read '\' as '/' up to the query or fragment.
void backslashes_to_slashes(std::string& s) {
  // npos is the largest value, so min() picks whichever mark exists and gives npos only if both
  // are absent.
  std::size_t end = std::min(s.find('?'), s.find('#'));
  if (end == std::string::npos) end = s.size();
  std::replace(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(end), '\\', '/');
}

// WHATWG percent-encode sets, by component.
enum class Set { fragment, query, special_query, path, userinfo };

bool in_set(unsigned char c, Set set) {
  // Control bytes, DEL and all non-ASCII bytes belong to every set; the switch only adds the
  // printable characters of each component.
  if (c < 0x20 || c > 0x7E) return true;
  auto any_of = [c](std::string_view chars) {
    return chars.find(static_cast<char>(c)) != std::string_view::npos;
  };
  switch (set) {
    case Set::fragment: return any_of(" \"<>`");
    case Set::query: return any_of(" \"#<>");
    case Set::special_query: return any_of(" \"#<>'");
    case Set::path: return any_of(" \"#<>?`{}");
    case Set::userinfo: return any_of(" \"#<>?`{}/:;=@[\\]^|");
  }
  return false;
}

// '%' is never encoded: existing escapes, valid or not, stay as they are.
std::string percent_encode(std::string_view s, Set set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    // The digits are looked up by c >> 4 and c & 0xF, so c must be unsigned: a negative char would
    // index before the table. A space, 0x20, comes out as "%20".
    auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

// "%2e" spellings of "." and ".." segments become dots so curl removes them like plain ones.
std::string normalise_dot_segments(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view seg = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Only a whole segment is replaced: "/a/%2E%2e/b" becomes "/a/../b", while "%2ea" is copied as
    // written. The dots are not resolved here, since that depends on the base path curl holds.
    if (ascii::iequals(seg, "%2e"))
      out += '.';
    else if (ascii::iequals(seg, ".%2e") || ascii::iequals(seg, "%2e.") || ascii::iequals(seg, "%2e%2e"))
      out += "..";
    else
      out += seg;
    if (slash == std::string_view::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

// WHATWG IPv6 serialisation: lower-case hex, the first longest run (two or more) of zero pieces
// compressed, no dotted IPv4 tail.
std::string serialise_ipv6(const unsigned char (&bytes)[16]) {
  std::array<unsigned, 8> pieces{};
  for (int i = 0; i < 8; ++i) pieces[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
  // Starting at length 1 keeps a lone zero piece from being compressed, and the strict comparison
  // below lets the first of two equal runs win. For 2001:db8:0:0:1:0:0:1 the run at piece 2 is
  // kept, giving "[2001:db8::1:0:0:1]".
  int best_start = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (pieces[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[j] == 0) ++j;
    if (j - i > best_len) best_start = i, best_len = j - i;
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == best_start) {
      // The piece before the run has already written one colon, so a single one completes "::"; a
      // run at the very start has to write both. The index then moves to the last zero of the run,
      // and the loop's increment steps past it.
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned nibble = (pieces[i] >> shift) & 0xF;
      // Leading zero digits are skipped, but the last digit is written regardless, so 0x0db8 gives
      // "db8" and a zero piece gives "0".
      if (nibble != 0 || started || shift == 0) {
        out += kHex[nibble];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// '%' is in the list, and the check runs after decoding, so a host with an escape left over, such
// as "%2561" decoded to "%61", is refused.
bool is_forbidden_domain_char(unsigned char c) {
  return c <= 0x20 || c == 0x7F ||
         std::string_view("#%/:<>?@[\\]^|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Domain to ASCII: percent-decoded, then UTS #46 non-transitional for non-ASCII names.
std::expected<std::string, UrlError> domain_to_ascii(std::string_view host) {
  // Decoding comes before every check, so "ex%61mple" is the same host as "example", and a "%2F"
  // turns into a slash that the forbidden-character test below rejects.
  std::string decoded = percent_decode(host);
  bool ascii = std::all_of(decoded.begin(), decoded.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string out;
  if (ascii) {
    out = ascii::lower(decoded);
  } else {
    char* mapped = nullptr;
    // The non-transitional mapping keeps letters such as the German sharp s: "faß.de" becomes
    // "xn--fa-hia.de" and not "fass.de".
    int rc = idn2_to_ascii_8z(decoded.c_str(), &mapped, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    // Ownership is taken before the result is examined, so the error return releases the buffer as
    // well.
    std::unique_ptr<char, decltype(&std::free)> owner(mapped, &std::free);
    if (rc != IDN2_OK || mapped == nullptr)
      return std::unexpected(UrlError{UrlErrorKind::invalid_host});
    out = ascii::lower(mapped);
  }
  if (out.empty()) return std::unexpected(UrlError{UrlErrorKind::missing_host});
  if (std::any_of(out.begin(), out.end(),
                  [](char c) { return is_forbidden_domain_char(static_cast<unsigned char>(c)); }))
    return std::unexpected(UrlError{UrlErrorKind::invalid_host});
  return out;
}

// True when the last label is a number: such a host has to be a valid IPv4 address.
bool ends_in_number(std::string_view host) {
  // One trailing dot is ignored, so "1.2.3.4." counts as numeric. When no dot is left, rfind() + 1
  // wraps to 0 and the whole host is the last label.
  if (host.ends_with('.')) host.remove_suffix(1);
  std::string_view last = host.substr(host.rfind('.') + 1);
  if (last.empty()) return false;
  if (std::all_of(last.begin(), last.end(), is_digit)) return true;
  // A bare "0x" also counts as a number, because all_of is true for an empty range.
  if (last.size() >= 2 && last[0] == '0' && ascii::lower(last[1]) == 'x')
    return std::all_of(last.begin() + 2, last.end(), is_hex);
  return false;
}

// Rewrites "user:password@host:port" piece by piece: userinfo encoded, host canonical, port in
// plain decimal. Any piece that cannot be used ends the work with its own error kind.
std::expected<std::string, UrlError> prepare_authority(std::string_view auth) {
  std::string out;
  // The last '@' ends the userinfo; earlier ones are part of it (and get encoded).
  if (std::size_t at = auth.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = auth.substr(0, at);
    // The first colon separates the name from the password, and later ones are encoded: "u:p:q@h"
    // becomes "u:p%3Aq@h". Without a colon the substr() below takes the whole userinfo as the
    // name.
    std::size_t colon = userinfo.find(':');
    out += percent_encode(userinfo.substr(0, colon), Set::userinfo);
    if (colon != std::string_view::npos) {
      out += ':';
      out += percent_encode(userinfo.substr(colon + 1), Set::userinfo);
    }
    out += '@';
    auth.remove_prefix(at + 1);
  }

  std::string_view host = auth, port;
  bool has_port = false;
  // Brackets are handled before the search for a colon, because the colons inside an IPv6 literal
  // would otherwise be taken for the start of a port.
  if (auth.starts_with('[')) {
    std::size_t close = auth.find(']');
    if (close == std::string_view::npos)
      return std::unexpected(UrlError{UrlErrorKind::invalid_ipv6});
    host = auth.substr(0, close + 1);
    std::string_view rest = auth.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return std::unexpected(UrlError{UrlErrorKind::invalid_host});
      has_port = true;
      port = rest.substr(1);
    }
  } else if (std::size_t colon = auth.find(':'); colon != std::string_view::npos) {
    host = auth.substr(0, colon);
    has_port = true;
    port = auth.substr(colon + 1);
  }

  if (host.empty()) return std::unexpected(UrlError{UrlErrorKind::missing_host});
  if (host.starts_with('[')) {
    std::string inner(host.substr(1, host.size() - 2));
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, inner.c_str(), bytes) != 1)
      return std::unexpected(UrlError{UrlErrorKind::invalid_ipv6});
    out += serialise_ipv6(bytes);
  } else {
    auto ascii = domain_to_ascii(host);
    if (!ascii) return std::unexpected(ascii.error());
    // The IPv4 parser ignores one trailing dot ("1.2.3.4."); curl's does not.
    if (ascii->ends_with('.') && ends_in_number(*ascii)) ascii->pop_back();
    out += *ascii;
  }

  // A colon with no digits after it is dropped, so "h:" equals "h". Leading zeros vanish through
  // the number: "h:0080" gives "h:80".
  if (has_port && !port.empty()) {
    std::uint32_t value = 0;
    for (char c : port) {
      if (!is_digit(c)) return std::unexpected(UrlError{UrlErrorKind::invalid_port});
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      // Testing after each digit keeps the value at 65535 or less before the next multiplication,
      // so a long digit string cannot overflow 32 bits.
      if (value > 65535) return std::unexpected(UrlError{UrlErrorKind::invalid_port});
    }
    out += ':';
    out += std::to_string(value);
  }
  return out;
}

// A reference without its scheme, ready for curl, and what curl does not report.
struct Prepared {
  std::string text;
  bool has_authority = false;
  bool path_empty = true;
  bool has_query = false;
  bool has_fragment = false;
};

// `ref` is "//authority/path?query#fragment" or a relative form of it, backslashes already
// turned into slashes for special schemes.
std::expected<Prepared, UrlError> prepare_reference(std::string_view ref, bool special) {
  Prepared p;
  std::optional<std::string_view> query, fragment;
  // The fragment has to be cut first, as a '?' behind the '#' belongs to it: "/a#b?c" has fragment
  // "b?c" and no query. Cutting the query next keeps a '/' or '@' inside it from being read as
  // part of the authority.
  if (std::size_t hash = ref.find('#'); hash != std::string_view::npos) {
    fragment = ref.substr(hash + 1);
    ref = ref.substr(0, hash);
  }
  if (std::size_t q = ref.find('?'); q != std::string_view::npos) {
    query = ref.substr(q + 1);
    ref = ref.substr(0, q);
  }
  if (ref.starts_with("//")) {
    ref.remove_prefix(2);
    std::size_t slash = ref.find('/');
    auto authority = prepare_authority(ref.substr(0, slash));
    if (!authority) return std::unexpected(authority.error());
    p.has_authority = true;
    p.text = "//" + *authority;
    ref = slash == std::string_view::npos ? std::string_view() : ref.substr(slash);
  }
  // Taken from the reference before encoding, with the authority removed; "//h?x" therefore has an
  // empty path.
  p.path_empty = ref.empty();
  p.text += percent_encode(normalise_dot_segments(ref), Set::path);
  if (query) {
    p.has_query = true;
    p.text += '?';
    p.text += percent_encode(*query, special ? Set::special_query : Set::query);
  }
  if (fragment) {
    p.has_fragment = true;
    p.text += '#';
    p.text += percent_encode(*fragment, Set::fragment);
  }
  return p;
}

// Only codes with a matching UrlErrorKind are told apart; the rest are reported as malformed.
UrlError error_from_curl(CURLUcode rc) {
  switch (rc) {
    case CURLUE_BAD_PORT_NUMBER: return {UrlErrorKind::invalid_port};
    case CURLUE_BAD_IPV6: return {UrlErrorKind::invalid_ipv6};
    case CURLUE_NO_HOST: return {UrlErrorKind::missing_host};
    case CURLUE_BAD_HOSTNAME: return {UrlErrorKind::invalid_host};
    case CURLUE_BAD_SCHEME:
    case CURLUE_UNSUPPORTED_SCHEME: return {UrlErrorKind::unsupported_scheme};
    default: return {UrlErrorKind::malformed};
  }
}

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// An absent part and a failed read both give nullopt, and callers choose the default. With flags 0
// curl neither decodes escapes nor fills in a default port. Its buffer is copied and then released
// with curl_free().
std::optional<std::string> get_part(CURLU* u, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(u, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

// Lets curl take schemes it has no handler for, such as "ftpes". Which schemes are allowed is
// decided by kSchemes before curl sees the text.
constexpr unsigned kCurlFlags = CURLU_NON_SUPPORT_SCHEME;

// curl rewrites valid IPv4 forms ("0x7f.1") to this one.
bool is_dotted_quad(std::string_view host) {
  int parts = 0;
  while (true) {
    std::size_t dot = host.find('.');
    std::string_view label = host.substr(0, dot);
    // At most three digits per label keeps the value below 1000. Leading zeros pass here, so
    // plain_host() has to look for them itself.
    if (label.empty() || label.size() > 3 || !std::all_of(label.begin(), label.end(), is_digit))
      return false;
    int value = 0;
    for (char c : label) value = value * 10 + (c - '0');
    if (value > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

}  // namespace

// Decodes in a single pass and does not look at its own output: "%2541" gives "%41", not "A".
// Incomplete or invalid escapes such as "%4" or "%zz" are copied unchanged.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])) {
      out += static_cast<char>(ascii::hex_value(s[i + 1]) * 16 + ascii::hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Unlike the Set overload above, this one treats the text as raw data, so a '%' becomes "%25".
// curl escapes everything but letters, digits and "-._~"; the escapes of bytes listed in kept are
// then undone. "a/b c" with "/" kept goes through "a%2Fb%20c" to "a/b%20c".
std::string percent_encode(std::string_view text, std::string_view kept) {
  if (text.empty()) return {};  // a length of 0 would have curl measure the text itself
  const std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
  if (!escaped) throw std::bad_alloc();
  const std::string_view in = escaped.get();
  if (kept.empty()) return std::string(in);
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Each '%' here starts an escape written by curl, because one from the input has itself been
    // escaped. The two hex digits therefore need no check.
    if (in[i] == '%' && i + 2 < in.size()) {
      const char byte = static_cast<char>(ascii::hex_value(in[i + 1]) * 16 + ascii::hex_value(in[i + 2]));
      if (kept.find(byte) != std::string_view::npos) {
        out += byte;
        i += 2;
        continue;
      }
    }
    out += in[i];
  }
  return out;
}

// Groups the functions that write Url's fields directly. Each fills the parts of a fresh or copied
// Url and rebuilds its href before handing it out.
struct UrlBuilder {
  static std::optional<Url> from_href(std::string_view text);

  // Reads the parts back from curl and applies what curl does not track: empty query and
  // fragment, empty paths of non-special schemes, the default-port rule.
  static std::expected<Url, UrlError> from_curl(CURLU* u, const SchemeInfo& scheme,
                                                const Prepared& ref, const Url* base) {
    Url out;
    out.scheme_ = scheme.name;
    out.username_ = get_part(u, CURLUPART_USER).value_or("");
    out.password_ = get_part(u, CURLUPART_PASSWORD).value_or("");
    out.host_ = get_part(u, CURLUPART_HOST).value_or("");
    if (out.host_.empty()) return std::unexpected(UrlError{UrlErrorKind::missing_host});
    if (!out.host_.starts_with('[') && ends_in_number(out.host_) && !is_dotted_quad(out.host_))
      return std::unexpected(UrlError{UrlErrorKind::invalid_host});
    if (auto port = get_part(u, CURLUPART_PORT)) {
      int value = std::atoi(port->c_str());
      if (!scheme.special || value != scheme.default_port)
        out.port_ = static_cast<std::uint16_t>(value);
    }
    out.path_ = get_part(u, CURLUPART_PATH).value_or("/");
    if (!scheme.special) {
      // With its own authority, or with no base, an empty path stays empty for these schemes. A
      // relative reference such as "?q" takes the base's path instead, which may itself be empty
      // where curl says "/".
      if (ref.has_authority || !base) {
        if (ref.path_empty) out.path_.clear();
      } else if (ref.path_empty) {
        out.path_ = base->path_;
      }
    }
    if (ref.has_query) out.query_ = get_part(u, CURLUPART_QUERY).value_or("");
    if (ref.has_fragment) out.fragment_ = get_part(u, CURLUPART_FRAGMENT).value_or("");
    out.rebuild_href();
    return out;
  }

  // First decides whether the text is absolute or relative to base, leaving in s a form without
  // scheme; then prepares it, and finally has curl join and normalise it. base may be null, and is
  // read only on paths where it is known to be set.
  static std::expected<Url, UrlError> parse(std::string_view text, const Url* base) {
    std::string s = clean_input(text);
    // With a base, empty text is a valid reference to the base itself.
    if (s.empty() && !base) return std::unexpected(UrlError{UrlErrorKind::empty});

    const SchemeInfo* scheme = nullptr;
    bool relative = true;
    if (auto len = scheme_length(s)) {
      std::string name = ascii::lower(std::string_view(s).substr(0, *len));
      scheme = find_scheme(name);
      std::string rest = s.substr(*len + 1);
      if (!scheme) {
        return std::unexpected(UrlError{rest.starts_with("//") ? UrlErrorKind::unsupported_scheme
                                                               : UrlErrorKind::not_hierarchical});
      }
      if (scheme->special) backslashes_to_slashes(rest);
      bool same_as_base = base && base->scheme_ == scheme->name;
      if (scheme->special && same_as_base && !rest.starts_with("//")) {
        // "http:g" against an http base is a relative reference.
        s = std::move(rest);
      } else if (scheme->special) {
        // Any run of slashes (or none) introduces the authority.
        std::size_t skip = rest.find_first_not_of('/');
        s = "//" + rest.substr(skip == std::string::npos ? rest.size() : skip);
        relative = false;
      } else if (rest.starts_with("//")) {
        s = std::move(rest);
        relative = false;
      } else {
        return std::unexpected(UrlError{UrlErrorKind::not_hierarchical});
      }
    } else if (!base || base->empty()) {
      return std::unexpected(UrlError{UrlErrorKind::missing_scheme});
    }

    if (relative) {
      // Only reached with a base that is not null: text without a scheme was refused above if
      // there was none, and the same-scheme case needs one to match. A magnet base fails here, as
      // its scheme is not in the table.
      scheme = find_scheme(base->scheme_);
      if (!scheme) return std::unexpected(UrlError{UrlErrorKind::unsupported_scheme});
      // A reference without a scheme has not been converted yet, and whether '\' means '/' depends
      // on the base's scheme.
      if (scheme->special) backslashes_to_slashes(s);
    }

    auto ref = prepare_reference(s, scheme->special);
    if (!ref) return std::unexpected(ref.error());

    // The text is empty only if path, query and fragment marks are all absent; a lone "?" still
    // goes to curl and gives an empty query.
    if (relative && ref->text.empty()) return base->without_fragment();
    if (relative && ref->text.starts_with('#')) {
      // curl drops the last path segment here; a fragment-only reference keeps everything.
      Url out = base->without_fragment();
      out.fragment_ = ref->text.substr(1);
      out.rebuild_href();
      return out;
    }

    CurlUrl u(curl_url());
    if (!u) return std::unexpected(UrlError{UrlErrorKind::malformed});
    if (relative) {
      // The order matters: curl resolves the second URL against the one already in the handle, so
      // the base has to go in first.
      if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, base->href_.c_str(), kCurlFlags))
        return std::unexpected(error_from_curl(rc));
      if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, ref->text.c_str(), kCurlFlags))
        return std::unexpected(error_from_curl(rc));
    } else {
      std::string full = std::string(scheme->name) + ":" + ref->text;
      if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, full.c_str(), kCurlFlags))
        return std::unexpected(error_from_curl(rc));
    }
    // The base is passed on only for a relative reference, since from_curl() would otherwise
    // borrow its path for an absolute one.
    return from_curl(u.get(), *scheme, *ref, relative ? base : nullptr);
  }
};

namespace {

// in_set() of every byte, for one set.
struct SetTable {
  std::array<bool, 256> encoded{};
  explicit SetTable(Set set) {
    for (unsigned c = 0; c < 256; ++c) encoded[c] = in_set(static_cast<unsigned char>(c), set);
  }
};

// A component as parse() leaves it: no byte its encode set would encode (so no control byte, space
// or non-ASCII byte either).
bool kept_as_is(std::string_view part, Set set) {
  // Indexed by the numeric value of Set, so the entries must stay in the order of the enum. The
  // tables are built once, on the first call.
  static const SetTable kTables[] = {SetTable(Set::fragment), SetTable(Set::query), SetTable(Set::special_query),
                                     SetTable(Set::path), SetTable(Set::userinfo)};
  const auto& encoded = kTables[static_cast<std::size_t>(set)].encoded;
  return std::none_of(part.begin(), part.end(), [&encoded](char c) { return encoded[static_cast<unsigned char>(c)]; });
}

// A host name as parse() leaves it, and as libcurl takes it unchanged: lower-case letters, digits,
// '-', '_' and dots between non-empty labels; one that ends in a number only as a dotted quad
// without leading zeros (libcurl rewrites the other IPv4 forms).
bool plain_host(std::string_view host) {
  // Hosts with a trailing dot or an empty label are left to parse(), which may still accept them.
  if (host.empty() || host.front() == '.' || host.back() == '.' || host.find("..") != std::string_view::npos)
    return false;
  const bool letters = std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || is_digit(c) || c == '-' || c == '_' || c == '.';
  });
  if (!letters) return false;
  if (!ends_in_number(host)) return true;
  if (!is_dotted_quad(host)) return false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = host.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? host.size() : dot;
    if (end - start > 1 && host[start] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// An IPv6 literal in brackets, as serialise_ipv6 writes it.
bool plain_ipv6(std::string_view host) {
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  const std::string inner(host.substr(1, host.size() - 2));
  unsigned char bytes[16];
  // Being valid is not enough: "[0:0:0:0:0:0:0:1]" parses but serialises as "[::1]", so it is
  // turned down here.
  return inet_pton(AF_INET6, inner.c_str(), bytes) == 1 && serialise_ipv6(bytes) == host;
}

// No "." or ".." segment, however its dots are written: curl would remove it.
bool without_dot_segments(std::string_view path) {
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view seg =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // The longest spelling, "%2e%2e", has six characters, so longer segments need no lower-case
    // copy.
    if (seg.size() <= 6 && !seg.empty()) {
      const std::string lower = ascii::lower(seg);
      if (lower == "." || lower == ".." || lower == "%2e" || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e")
        return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

// The text taken apart as parse() would leave every part of it, or nothing when some part is not
// in that form for certain (the text then goes through parse()). Whatever is taken must give back
// the text itself as its href().
std::optional<Url> UrlBuilder::from_href(std::string_view text) {
  const auto length = scheme_length(text);
  if (!length) return std::nullopt;
  const SchemeInfo* scheme = find_scheme(text.substr(0, *length));  // lower case only
  if (scheme == nullptr) return std::nullopt;
  std::string_view rest = text.substr(*length + 1);
  // A third slash would mean an empty host here, while parse() skips extra slashes for special
  // schemes.
  if (!rest.starts_with("//") || rest.starts_with("///")) return std::nullopt;
  rest.remove_prefix(2);
  Url out;
  out.scheme_ = scheme->name;
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    if (!kept_as_is(rest.substr(hash + 1), Set::fragment)) return std::nullopt;
    out.fragment_ = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
    if (!kept_as_is(rest.substr(q + 1), scheme->special ? Set::special_query : Set::query)) return std::nullopt;
    out.query_ = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  if (path.empty() ? scheme->special : !kept_as_is(path, Set::path) || !without_dot_segments(path))
    return std::nullopt;
  // The path set does not contain '\', so kept_as_is() lets it pass, yet parse() would turn it
  // into '/'.
  if (scheme->special && path.find('\\') != std::string_view::npos) return std::nullopt;
  out.path_ = path;
  // The first '@' suffices here: a second one ends up in the host or port, which the checks below
  // refuse.
  if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    const std::string_view user = userinfo.substr(0, colon);
    const std::string_view password = colon == std::string_view::npos ? std::string_view() : userinfo.substr(colon + 1);
    if (!kept_as_is(user, Set::userinfo) || !kept_as_is(password, Set::userinfo)) return std::nullopt;
    out.username_ = user;
    out.password_ = password;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  // The last colon starts a port unless the text ends with ']': "[::1]" has no port, "[::1]:81"
  // has 81.
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos && !authority.ends_with(']')) {
    host = authority.substr(0, colon);
    const std::string_view port = authority.substr(colon + 1);
    // Five digits at most, so the sum below cannot overflow. Leading zeros and default ports are
    // refused because parse() would write them differently.
    if (port.empty() || port.size() > 5 || port.front() == '0' || !std::all_of(port.begin(), port.end(), is_digit))
      return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : port) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535 || (scheme->special && value == scheme->default_port)) return std::nullopt;
    out.port_ = static_cast<std::uint16_t>(value);
  }
  if (host.starts_with('[') ? !plain_ipv6(host) : !plain_host(host)) return std::nullopt;
  out.host_ = host;
  out.rebuild_href();
  if (out.href_ != text) return std::nullopt;
  return out;
}

std::expected<Url, UrlError> Url::parse_stored(std::string_view text) {
  if (auto taken = UrlBuilder::from_href(text)) return std::move(*taken);
  return UrlBuilder::parse(text, nullptr);
}

std::string_view UrlError::message() const {
  switch (kind) {
    case UrlErrorKind::empty: return "the address is empty";
    case UrlErrorKind::missing_scheme:
      return "the address does not start with a scheme such as http://";
    case UrlErrorKind::unsupported_scheme: return "the address scheme is not supported";
    case UrlErrorKind::not_hierarchical:
      return "the address names no server (such as a magnet: link)";
    case UrlErrorKind::missing_host: return "the address has no host name";
    case UrlErrorKind::invalid_host: return "the host name is not valid";
    case UrlErrorKind::invalid_ipv6: return "the IPv6 address is not valid";
    case UrlErrorKind::invalid_port: return "the port number is not valid";
    case UrlErrorKind::malformed: return "the address is not valid";
  }
  // Reached only if kind holds a value outside the enumerators above.
  return "the address is not valid";
}

std::expected<Url, UrlError> Url::parse(std::string_view text) {
  return UrlBuilder::parse(text, nullptr);
}

std::expected<Url, UrlError> Url::parse(std::string_view text, const Url& base) {
  return UrlBuilder::parse(text, &base);
}

// Scheme and prefix match in either case, and host and path stay empty. "MAGNET:?xt=a b#c" gives
// the query "xt=a%20b", the fragment "c" and the href "magnet:?xt=a%20b#c". Nothing checks what
// the query contains.
std::expected<Url, UrlError> Url::magnet(std::string_view text) {
  const std::string s = clean_input(text);
  constexpr std::string_view kPrefix = "magnet:?";
  if (s.size() < kPrefix.size() || ascii::lower(std::string_view(s).substr(0, kPrefix.size())) != kPrefix)
    return std::unexpected(UrlError{s.empty() ? UrlErrorKind::empty : UrlErrorKind::not_hierarchical});
  // The query percent-encode set: C0 controls, space, '"', '#', '<', '>', and every non-ASCII byte.
  const auto encoded = [](std::string_view part) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : part) {
      const auto c = static_cast<unsigned char>(ch);
      if (c <= 0x20 || c >= 0x7F || c == '"' || c == '#' || c == '<' || c == '>') {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
      } else {
        out += ch;
      }
    }
    return out;
  };
  Url out;
  out.scheme_ = "magnet";
  std::string_view rest = std::string_view(s).substr(kPrefix.size());
  // The fragment is split off before encoding, because encoded() would turn its '#' into "%23".
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    out.fragment_ = encoded(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  out.query_ = encoded(rest);
  out.rebuild_href();
  return out;
}

// The view points into host_, so it must not outlive this Url or a change to it.
std::string_view Url::host_unbracketed() const {
  std::string_view h = host_;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') return h.substr(1, h.size() - 2);
  return h;
}

std::optional<std::uint16_t> Url::port_or_default() const {
  if (port_) return port_;
  if (const SchemeInfo* s = find_scheme(scheme_)) return s->default_port;
  return std::nullopt;
}

// nullopt means there was no '?', an empty view that nothing followed it. fragment() makes the
// same distinction for '#'.
std::optional<std::string_view> Url::query() const {
  if (!query_) return std::nullopt;
  return std::string_view(*query_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!fragment_) return std::nullopt;
  return std::string_view(*fragment_);
}

bool Url::is_special() const {
  const SchemeInfo* s = find_scheme(scheme_);
  return s && s->special;
}

Url Url::without_fragment() const {
  Url out = *this;
  if (out.fragment_) {
    out.fragment_.reset();
    out.rebuild_href();
  }
  return out;
}

// Has to run after every change to a part, since href_ is a copy that does not follow the fields
// by itself. The parts are joined as they are, so they must already be encoded.
void Url::rebuild_href() {
  href_ = scheme_;
  if (scheme_ == "magnet") {
    href_ += ':';
  } else {
    href_ += "://";
  }
  if (!username_.empty() || !password_.empty()) {
    href_ += username_;
    if (!password_.empty()) {
      href_ += ':';
      href_ += password_;
    }
    href_ += '@';
  }
  href_ += host_;
  if (port_) {
    href_ += ':';
    href_ += std::to_string(*port_);
  }
  href_ += path_;
  if (query_) {
    href_ += '?';
    href_ += *query_;
  }
  if (fragment_) {
    href_ += '#';
    href_ += *fragment_;
  }
}

// Reports whatever stands in scheme position, in lower case, without asking the scheme table:
// "Magnet:?x" gives "magnet", but "localhost:80" gives "localhost" too.
std::optional<std::string> scheme_of(std::string_view text) {
  const std::string cleaned = clean_input(text);
  const auto length = scheme_length(cleaned);
  if (!length) return std::nullopt;
  return ascii::lower(std::string_view(cleaned).substr(0, *length));
}

}  // namespace url
