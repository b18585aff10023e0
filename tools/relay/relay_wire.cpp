/*
 * Reads and writes the relay's HTTP heads as plain text, without sockets or state. For a request,
 * head_end finds where the head stops, parse_request_head splits it, proxy_auth_ok checks the
 * credentials and route_request turns it into a target, with a rewritten head unless it is a
 * CONNECT. For an answer, answer_status tells interim heads from the final one, which
 * rewrite_response_head adapts. Both rewrites announce that the connection closes, which holds the
 * relay to one request per connection.
 */
#include "tools/relay/relay_wire.h"

#include "core/ascii.h"
#include "core/url.h"
#include "engine/http/base64.h"
#include "core/utf8.h"
#include "core/white_space.h"

#include <openssl/crypto.h>

#include <charconv>

namespace relay {
namespace {

constexpr std::string_view kCrlf = "\r\n";

// The views point into `head`, which must outlive them. The result has at least one element, even
// for empty input, so callers may use front().
std::vector<std::string_view> lines_of(std::string_view head) {
  while (head.ends_with(kCrlf)) head.remove_suffix(2);
  std::vector<std::string_view> out;
  for (;;) {
    const auto at = head.find(kCrlf);
    out.push_back(head.substr(0, at));
    if (at == std::string_view::npos) break;
    head.remove_prefix(at + 2);
  }
  return out;
}

bool iequals(std::string_view a, std::string_view b) { return ascii::lower(a) == ascii::lower(b); }

// The whole text must be a number up to 65535: "443x" and "65536" give nothing. 0 is returned as a
// value, so callers that need a real port test for it.
std::optional<std::uint16_t> port_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint16_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view strip_brackets(std::string_view host) {
  while (host.starts_with('[')) host.remove_prefix(1);
  while (host.ends_with(']')) host.remove_suffix(1);
  return host;
}

}  // namespace

const std::string_view kAuthRequired =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"Zaro\"\r\n"
    "Content-Length: 0\r\nConnection: close\r\n\r\n";
const std::string_view kTunnelReady = "HTTP/1.1 200 Connection established\r\n\r\n";

std::optional<std::size_t> head_end(std::string_view bytes) {
  const auto at = bytes.find("\r\n\r\n");
  if (at == std::string_view::npos) return std::nullopt;
  // The 4 takes in the blank line, so what remains after the cut starts with the body.
  return at + 4;
}

std::optional<RequestHead> parse_request_head(std::string_view head) {
  if (!utf8::valid(head)) return std::nullopt;
  const auto lines = lines_of(head);
  RequestHead out;
  const std::string_view request = lines.front();
  const auto first = request.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = request.find(' ', first + 1);
  // Exactly two spaces are allowed, so a target that holds a space is refused rather than cut
  // short.
  if (second == std::string_view::npos || request.find(' ', second + 1) != std::string_view::npos) return std::nullopt;
  out.method = request.substr(0, first);
  out.target = request.substr(first + 1, second - first - 1);
  out.version = request.substr(second + 1);
  if (!out.version.starts_with("HTTP/1.")) return std::nullopt;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    out.headers.emplace_back(white_space::trim(lines[i].substr(0, colon)), white_space::trim(lines[i].substr(colon + 1)));
  }
  return out;
}

bool proxy_auth_ok(const RequestHead& head, std::string_view token) {
  const std::string* value = nullptr;
  for (const auto& [name, v] : head.headers) {
    if (iequals(name, "proxy-authorization")) {
      value = &v;
      // Only the first such header counts; a later one is not tried.
      break;
    }
  }
  if (!value) return false;
  const auto space = value->find(' ');
  // "Basic" has five letters, so the space must be at index 5.
  if (space == std::string::npos || space != 5 || !iequals(std::string_view(*value).substr(0, 5), "basic")) {
    return false;
  }
  const auto decoded = base64::decode(std::string_view(*value).substr(space + 1));
  if (!decoded || decoded->empty()) return false;
  const std::string text(decoded->begin(), decoded->end());
  const auto colon = text.find(':');
  if (colon == std::string::npos) return false;
  // Everything after the first colon is the password; the user name before it is ignored.
  const std::string_view password = std::string_view(text).substr(colon + 1);
  // The sizes are compared first because CRYPTO_memcmp reads token.size() bytes from both sides.
  // Its running time doesn't depend on where the bytes differ, so it gives no hint of how much of
  // a guess was right.
  return password.size() == token.size() && CRYPTO_memcmp(password.data(), token.data(), token.size()) == 0;
}

std::optional<RelayTarget> route_request(const RequestHead& head) {
  if (iequals(head.method, "connect")) {
    // The last colon, since an IPv6 host has colons of its own: "[::1]:443" gives host "::1" and
    // port 443.
    const auto colon = head.target.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string_view port_text = std::string_view(head.target).substr(colon + 1);
    if (port_text == "+" || port_text == "-") return std::nullopt;
    const auto port = port_number(port_text);
    if (!port || *port == 0) return std::nullopt;
    const std::string_view host = strip_brackets(std::string_view(head.target).substr(0, colon));
    if (host.empty() || host.find_first_of(" /@") != std::string_view::npos) return std::nullopt;
    return RelayTarget{std::string(host), *port, std::nullopt};
  }
  const auto address = url::Url::parse(head.target);
  if (!address || address->scheme() != "http" || address->host().empty()) return std::nullopt;
  RelayTarget out;
  out.host = strip_brackets(address->host());
  out.port = address->port().value_or(80);
  // The upstream expects a path and not the full address: a GET for path /a with query x=1 becomes
  // "GET /a?x=1 HTTP/1.1".
  std::string forward = head.method + " " + std::string(address->path());
  if (const auto query = address->query()) forward += "?" + std::string(*query);
  forward += " " + head.version + "\r\n";
  bool has_host = false;
  for (const auto& [name, value] : head.headers) {
    // The credentials are meant for the relay alone and must not reach the upstream. The
    // connection headers speak of the client's link to the relay and are replaced by the
    // Connection line below.
    if (iequals(name, "proxy-authorization") || iequals(name, "proxy-connection") || iequals(name, "connection") ||
        iequals(name, "keep-alive")) {
      continue;
    }
    has_host |= iequals(name, "host");
    forward += name + ": " + value + "\r\n";
  }
  if (!has_host) {
    // Uses the host as the address has it, not the bracket-free out.host, and names a port only
    // when the address did.
    forward += "Host: " + std::string(address->host());
    if (address->port()) forward += ":" + std::to_string(*address->port());
    forward += "\r\n";
  }
  // Makes the upstream close after its answer; copy_raw relies on that end of stream, as it
  // doesn't work out body lengths.
  forward += "Connection: close\r\n\r\n";
  out.forward_head = std::move(forward);
  return out;
}

std::string error_answer(int status, std::string_view message) {
  const std::string text_in = utf8::lossy(message);
  std::string text;
  std::size_t characters = 0;
  // The limit counts characters, not bytes, so a cut never splits one; 200 characters can be up to
  // 800 bytes.
  for (std::size_t i = 0; i < text_in.size() && characters < 200;) {
    const auto c = static_cast<unsigned char>(text_in[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::string_view ch = std::string_view(text_in).substr(i, n);
    // The text also serves as the reason phrase, where a line break would end the status line
    // early. The last case is U+0080 to U+009F, encoded as C2 80 to C2 9F.
    const bool control = c < 0x20 || c == 0x7F || (c == 0xC2 && n == 2 && static_cast<unsigned char>(ch[1]) <= 0x9F);
    text += control ? std::string_view(" ") : ch;
    i += n;
    ++characters;
  }
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + text;
  out += "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(text.size());
  out += "\r\nConnection: close\r\n\r\n" + text;
  return out;
}

// 0 stands for a status that can't be read. "HTTP/1.1 200 OK" gives 200, the piece between the
// first two spaces.
int answer_status(std::string_view head) {
  if (!utf8::valid(head)) return 0;
  const auto first = head.find(' ');
  if (first == std::string_view::npos) return 0;
  const auto second = head.find(' ', first + 1);
  const auto piece = head.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  const auto value = port_number(piece);
  if (!value || (piece.starts_with('+') && piece.size() == 1)) return 0;
  return *value;
}

std::string rewrite_response_head(std::string_view head) {
  const std::string text = utf8::lossy(head);
  const auto lines = lines_of(text);
  std::string out = std::string(lines.front()) + "\r\n";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // A line without a colon is taken whole as the name and so passes through, whereas
    // parse_request_head refuses such a line.
    const auto colon = lines[i].find(':');
    const std::string_view name = white_space::trim(lines[i].substr(0, colon));
    if (iequals(name, "connection") || iequals(name, "keep-alive") || iequals(name, "proxy-connection")) continue;
    out += std::string(lines[i]) + "\r\n";
  }
  // Tells the client not to reuse the connection, since pump closes it after this answer.
  return out + "Connection: close\r\n\r\n";
}

}  // namespace relay
