#include "nmhost/message_loop.h"

#include "core/ascii.h"
#include "core/url.h"
#include "core/white_space.h"
#include "ipc/handed_address.h"
#include "nmhost/capture_match.h"
#include "nmhost/extension_seen.h"
#include "nmhost/host_log.h"
#include "nmhost/rules_file.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace nmhost {
namespace {

std::optional<std::string> unless_empty(const std::optional<std::string>& text) {
  return text && !text->empty() ? text : std::nullopt;
}

std::optional<std::string> trimmed_unless_blank(const std::optional<std::string>& text) {
  if (!text || white_space::is_blank(*text)) return std::nullopt;
  return std::string(white_space::trim(*text));
}

bool is_http_page(std::string_view address) {
  return address.size() > 6 && (address.starts_with("http://") || address.starts_with("https://"));
}

// A notice's own reason word, made safe for one log line.
std::string notice_explanation(std::string_view why) {
  if (const auto reason = capture::parse_reason(why)) return std::string(capture::reason_explanation(*reason));
  if (why == "site-access") return "the browser doesn't let the extension read this site (its site access is limited)";
  return log_safe_text(why, 32);
}

HostAnswer settings_report(const capture::CaptureRules& rules, std::string_view browser) {
  HostAnswer a = ok_answer();
  a.version = std::string(kVersion);
  a.types = rules.auto_types;
  a.capture = capture::capture_enabled(rules, browser);
  a.excluded_sites = rules.excluded_sites;
  a.excluded_addresses = rules.excluded_addresses;
  a.opened = rules.capture_opened;
  a.min_kb = rules.capture_min_kb;
  if (const auto off = capture::browser_refusal(rules, browser)) a.capture_off = std::string(capture::reason_word(*off));
  return a;
}

enum class Read { Done, End, Failed };

// Reads exactly n bytes; End when the input ends first (after `got` bytes).
Read read_exactly(int fd, char* into, std::size_t n, std::size_t& got, std::string& error) {
  got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, into + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      return Read::Failed;
    }
    if (r == 0) return Read::End;
    got += static_cast<std::size_t>(r);
  }
  return Read::Done;
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

bool has_download_scheme(std::string_view address) {
  const std::string_view scheme = address.substr(0, address.find("://"));
  for (const std::string_view known : {"http", "https", "ftp", "ftps", "ftpes"}) {
    if (ascii::iequals(scheme, known)) return true;
  }
  return false;
}

std::optional<std::string> normalise_proxy(std::string_view text) {
  text = white_space::trim(text);
  const auto sep = text.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = text.substr(0, sep);
  if (scheme != "http" && scheme != "https" && scheme != "socks4" && scheme != "socks5" && scheme != "socks5h") {
    return std::nullopt;
  }
  std::string_view rest = text.substr(sep + 3);
  // A login before the host travels with it, written the one way (percent-encoded as libcurl
  // escapes): the program hands it to the proxy and keeps it apart from the address it names.
  std::string login;
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = rest.substr(0, at);
    const auto split = userinfo.find(':');
    const std::string user = url::percent_decode(userinfo.substr(0, split));
    if (user.empty()) return std::nullopt;
    login = url::percent_encode(user);
    if (split != std::string_view::npos) {
      login += ":" + url::percent_encode(url::percent_decode(userinfo.substr(split + 1)));
    }
    login += "@";
    rest.remove_prefix(at + 1);
  }
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view port_text = rest.substr(colon + 1);
  if (port_text.starts_with('+')) port_text.remove_prefix(1);
  unsigned port = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (port_text.empty() || ec != std::errc() || end != port_text.data() + port_text.size() || port == 0 || port > 65535) {
    return std::nullopt;
  }
  const std::string_view host = rest.substr(0, colon);
  if (host.starts_with('[')) {
    if (host.size() < 3 || !host.ends_with(']')) return std::nullopt;
    for (const char c : host.substr(1, host.size() - 2)) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.' && c != ':') return std::nullopt;
    }
  } else {
    if (host.empty() || host.size() > 253) return std::nullopt;
    for (const char c : host) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return std::nullopt;
    }
  }
  return std::string(scheme) + "://" + login + std::string(host) + ":" + std::to_string(port);
}

namespace {

bool proxy_has_login(std::string_view proxy) {
  const auto sep = proxy.find("://");
  return sep != std::string_view::npos && proxy.find('@', sep + 3) != std::string_view::npos;
}

}  // namespace

std::expected<ipc::LaunchRequest, HostAnswer> download_envelope(const Message& m) {
  ipc::LaunchRequest e;
  e.url = m.url;
  if (m.filename) {
    const auto cut = m.filename->find_last_of("/\\");
    std::string name = cut == std::string::npos ? *m.filename : m.filename->substr(cut + 1);
    if (!name.empty()) e.name = std::move(name);
  }
  e.referer = unless_empty(m.referrer);
  e.cookies = unless_empty(m.cookies);
  e.cookie_jar = m.cookie_jar;
  e.user_agent = m.user_agent;
  if (m.final_url && !m.final_url->empty() && *m.final_url != m.url) e.final_url = m.final_url;
  if (m.size && *m.size != 0) e.size = m.size;
  e.mime = unless_empty(m.mime);
  e.post = m.post;
  if (m.post) e.post_type = unless_empty(m.post_type);
  e.is_private = m.is_private;
  if (m.proxy) e.proxy = normalise_proxy(*m.proxy);
  // A proxy that asks for a login is the way the browser reaches the network (a company's proxy, a
  // VPN's): not understood, the download would go around it.
  if (m.proxy && !e.proxy && proxy_has_login(*m.proxy)) {
    return std::unexpected(refusal_answer(
        "refused", "the browser's proxy with its login does not read as scheme://user:password@host:port: not "
                   "downloading around it"));
  }
  // Only the text travels: the program runs a proxy script in its sandboxed script engine.
  if (m.proxy_pac && m.proxy_pac->size() <= kMaxProxyScript && m.proxy_pac->find("FindProxyForURL") != std::string::npos) {
    e.proxy_pac = m.proxy_pac;
  }
  e.proxy_login = m.proxy_login;
  return e;
}

std::expected<ipc::LaunchRequest, HostAnswer> video_envelope(const Message& m, const capture::CaptureRules& rules,
                                                             std::string_view browser) {
  if (!is_http_page(m.url)) return std::unexpected(refusal_answer("refused", "not an http(s) page"));
  if (!m.is_explicit && !capture::panel_allowed(rules, m.url, browser)) {
    return std::unexpected(refusal_answer("options", "the video button is off here"));
  }
  ipc::LaunchRequest e;
  const auto src = m.src ? ipc::handed_address(*m.src) : std::unexpected(std::string());
  if (src && is_http_page(*src)) {
    e.video_page = *src;
    e.referer = m.url;
  } else {
    e.video_page = m.url;
    e.referer = unless_empty(m.referrer);
  }
  if (m.title && !white_space::is_blank(*m.title)) e.video_title = m.title;
  e.cookies = unless_empty(m.cookies);
  e.cookie_jar = m.cookie_jar;
  e.user_agent = m.user_agent;
  e.is_private = m.is_private;
  return e;
}

HostAnswer answer_message(const Message& m, const capture::CaptureRules& rules, const HandOff& hand_off) {
  const std::string browser = capture::browser_name(m.user_agent.value_or(""), m.brands);
  mark_extension_seen(browser, m.v.value_or(""));

  if (m.rules || m.hello) return settings_report(rules, browser);
  if (m.declined) {
    log_decline(browser, m.declined->site, m.declined->name, notice_explanation(m.declined->why), m.is_private);
    return ok_answer(true);
  }
  if (m.panel) return ok_answer(capture::panel_allowed(rules, m.url, browser));
  if (auto site = trimmed_unless_blank(m.hide_site)) {
    ipc::LaunchRequest e;
    e.panel_hide_site = std::move(site);
    return hand_off(e);
  }
  if (m.open_options) {
    ipc::LaunchRequest e;
    e.show = m.page == "general" ? "options:general" : "options:panels";
    return hand_off(e);
  }
  if (m.open) return hand_off(ipc::LaunchRequest{});
  if (auto site = trimmed_unless_blank(m.exclude_site)) {
    ipc::LaunchRequest e;
    e.exclude_site = std::move(site);
    return hand_off(e);
  }
  if (!m.links.empty()) {
    ipc::LaunchRequest e;
    for (const auto& link : m.links) {
      auto address = ipc::handed_address(link);
      if (address && has_download_scheme(*address)) e.links.push_back(std::move(*address));
    }
    if (e.links.empty()) return refusal_answer("refused", "no link Zaro downloads");
    e.referer = unless_empty(m.referrer);
    e.cookies = unless_empty(m.cookies);
    e.user_agent = m.user_agent;
    e.is_private = m.is_private;
    return hand_off(e);
  }
  // The address as the rules and the program see it: a malformed one is refused as such, not
  // decided as a file type the user leaves to the browser.
  auto address = ipc::handed_address(m.url);
  if (!address) return refusal_answer("refused", address.error());
  Message handed = m;
  handed.url = std::move(*address);
  if (m.video) {
    auto e = video_envelope(handed, rules, browser);
    return e ? hand_off(*e) : e.error();
  }
  if (!has_download_scheme(handed.url)) return refusal_answer("refused", "not an http(s) or ftp(s) URL");
  if (const auto reason = capture::decide_download(handed, rules)) {
    log_decline(browser, capture::host_of(handed.url), capture::request_file_name(handed),
                capture::reason_explanation(*reason), m.is_private);
    HostAnswer a = refusal_answer("options", "left to the browser by Options (" + std::string(capture::reason_name(*reason)) + ")");
    a.declined = std::string(capture::reason_word(*reason));
    return a;
  }
  auto e = download_envelope(handed);
  return e ? hand_off(*e) : e.error();
}

std::expected<void, std::string> message_loop(int in_fd, int out_fd, const HandOff& hand_off) {
  capture::RulesFile rules;
  for (;;) {
    unsigned char prefix[4];
    std::size_t got = 0;
    std::string error;
    const Read head = read_exactly(in_fd, reinterpret_cast<char*>(prefix), 4, got, error);
    if (head == Read::End) return {};
    if (head == Read::Failed) return std::unexpected(error);
    const std::uint32_t length = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | (static_cast<std::uint32_t>(prefix[3]) << 24);

    HostAnswer answer;
    if (length > kMaxFrame) {
      // Read through in pieces, never held whole.
      char piece[8192];
      std::uint64_t left = length;
      while (left > 0) {
        const std::size_t want = std::min<std::uint64_t>(left, sizeof piece);
        const Read r = read_exactly(in_fd, piece, want, got, error);
        if (r == Read::Failed) return std::unexpected(error);
        left -= got;
        if (r == Read::End) break;
      }
      answer = refusal_answer("too-large", "a message of " + std::to_string(length) + " bytes");
    } else {
      std::string body(length, '\0');
      const Read r = read_exactly(in_fd, body.data(), length, got, error);
      if (r == Read::End) return std::unexpected(std::string("the message ended early (") + std::to_string(got) + " of " +
                                                 std::to_string(length) + " bytes)");
      if (r == Read::Failed) return std::unexpected(error);
      auto message = read_message(body);
      answer = message ? answer_message(*message, rules.current(), hand_off) : refusal_answer("refused", message.error());
    }
    if (auto written = write_all(out_fd, frame(write_answer(answer))); !written) return written;
  }
}

}  // namespace nmhost
