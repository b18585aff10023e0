/*
 * Decides whether a download is taken over or left to the browser, and whether the video button
 * may show on a page. decide_download works out a file name and a browser name from the message,
 * then puts them and the address through check_download, which stops at the first rule that
 * refuses. browser_refusal is shared by check_download, capture_enabled and panel_allowed, so they
 * agree on when a browser is off. An empty result means that no rule refuses the download.
 */
#include "nmhost/capture_match.h"

#include "core/ascii.h"
#include "core/white_space.h"
#include "ipc/capture_rules.h"
#include "nmhost/message.h"

#include <algorithm>
#include <array>
#include <limits>

namespace capture {
namespace {

struct ReasonRow {
  std::string_view word, name, explanation;
};
// One row per DeclineReason, in the enum's order: row() indexes by the enum's value without a
// range check, and parse_reason turns the row number back into the enum. A new reason must take
// the same place in both.
constexpr std::array<ReasonRow, 6> kReasons{{
    {"integration-off", "IntegrationOff", "Options > General > Use advanced browser integration is off"},
    {"browser", "Browser",
     "the browser is unticked in Options > General > Capture downloads from the following browsers"},
    {"file-type", "FileType", "its type isn't in Options > File types"},
    {"site", "Site",
     "its site is in Options > File types > Don't start downloading automatically from the following sites"},
    {"address", "Address", "its address is in Options > File types > Edit list (addresses left to the browser)"},
    {"small", "Small", "it is smaller than Options > File types > Don't take files smaller than"},
}};

const ReasonRow& row(DeclineReason r) { return kReasons[static_cast<std::size_t>(r)]; }

// A browser that isn't in the list counts as ticked, so an empty list refuses none. If a name is
// listed twice, one false entry is enough to refuse it.
bool unticked(const CaptureRules& rules, std::string_view browser) {
  return std::any_of(rules.browsers.begin(), rules.browsers.end(),
                     [&](const auto& entry) { return entry.first == browser && !entry.second; });
}

std::string_view after_last_separator(std::string_view text) {
  const auto cut = text.find_last_of("/\\");
  return cut == std::string_view::npos ? text : text.substr(cut + 1);
}

}  // namespace

std::string_view reason_word(DeclineReason r) { return row(r).word; }
std::string_view reason_name(DeclineReason r) { return row(r).name; }
std::string_view reason_explanation(DeclineReason r) { return row(r).explanation; }

std::optional<DeclineReason> parse_reason(std::string_view word) {
  for (std::size_t i = 0; i < kReasons.size(); ++i) {
    if (kReasons[i].word == word) return static_cast<DeclineReason>(i);
  }
  return std::nullopt;
}

std::string browser_name(std::string_view user_agent, const std::vector<std::string>& brands) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kBrands{{
      {"Zen", "Zen Browser"},
      {"LibreWolf", "LibreWolf"},
      {"Floorp", "Floorp"},
      {"Waterfox", "Waterfox"},
      {"Brave", "Brave Browser"},
      {"Opera", "Opera"},
      {"Opera GX", "Opera"},
      {"Microsoft Edge", "Microsoft Edge"},
  }};
  // The table's order decides, not the order of `brands`, and a brand must match exactly. The
  // brands go first because browsers such as Brave send an agent text that reads like Chrome's.
  for (const auto& [brand, name] : kBrands) {
    if (std::find(brands.begin(), brands.end(), brand) != brands.end()) return std::string(name);
  }
  return browser_from_agent(user_agent);
}

std::string browser_from_agent(std::string_view agent) {
  const auto has = [&](std::string_view part) { return agent.find(part) != std::string_view::npos; };
  // The order matters: an Edge or Opera agent also contains "Chrome/" and "Safari/", and a Chrome
  // agent also contains "Safari/", so the most widely shared marks are tested last.
  if (has("Edg/")) return "Microsoft Edge";
  if (has("OPR/") || has("Opera")) return "Opera";
  if (has("Firefox/")) return "Mozilla Firefox";
  if (has("Chrome/")) return "Google Chrome";
  if (has("Safari/")) return "Apple Safari";
  return "";
}

std::optional<DeclineReason> browser_refusal(const CaptureRules& rules, std::string_view browser) {
  if (!rules.advanced_integration) return DeclineReason::IntegrationOff;
  if (unticked(rules, browser)) return DeclineReason::Browser;
  return std::nullopt;
}

bool capture_enabled(const CaptureRules& rules, std::string_view browser) { return !browser_refusal(rules, browser); }

std::optional<DeclineReason> check_download(const CaptureRules& rules, std::string_view address,
                                            std::string_view file_name, std::string_view browser) {
  if (auto refused = browser_refusal(rules, browser)) return refused;
  if (!type_matches(rules.auto_types, file_name)) return DeclineReason::FileType;
  const std::string host = host_of(address);
  for (const auto site : white_space::split(rules.excluded_sites)) {
    if (host_matches_site(host, site)) return DeclineReason::Site;
  }
  for (const auto& pattern : rules.excluded_addresses) {
    if (address_matches(pattern, address)) return DeclineReason::Address;
  }
  return std::nullopt;
}

std::string request_file_name(const nmhost::Message& request) {
  if (request.filename) {
    // A full path is cut to its last part, with either kind of slash. If it ends in a slash
    // nothing is left, and the name comes from the address instead.
    const std::string_view name = after_last_separator(*request.filename);
    if (!name.empty()) return std::string(name);
  }
  std::string_view url = request.url;
  url = url.substr(0, url.find_first_of("?#"));
  const auto slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::optional<DeclineReason> decide_download(const nmhost::Message& request, const CaptureRules& rules) {
  // A request marked explicit skips every rule, even the switch for the whole integration.
  if (request.is_explicit) return std::nullopt;
  const std::string name = request_file_name(request);
  const std::string browser = browser_name(request.user_agent.value_or(""), request.brands);
  if (auto reason = check_download(rules, request.url, name, browser)) return reason;
  // A size that is missing or 0 counts as unknown and isn't held against the minimum.
  if (request.size && *request.size != 0) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // The product is capped at the largest value, as a wrapped one would turn a huge minimum into
    // a small one. With a minimum of 500 the limit is 512000 bytes: 511999 is declined, 512000 is
    // taken.
    const std::uint64_t minimum = rules.capture_min_kb > kMax / 1024 ? kMax : rules.capture_min_kb * 1024;
    if (*request.size < minimum) return DeclineReason::Small;
  }
  // After a redirect the final address must pass too. Browser and file name are the same as in the
  // first check, so only Site or Address can come out of this one.
  if (request.final_url && *request.final_url != request.url) {
    return check_download(rules, *request.final_url, name, browser);
  }
  return std::nullopt;
}

std::string host_of(std::string_view address) {
  if (const auto scheme = address.find("://"); scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  address = address.substr(0, address.find_first_of("/?#"));
  if (const auto at = address.rfind('@'); at != std::string_view::npos) address.remove_prefix(at + 1);
  std::string_view host;
  // An IPv6 host has colons of its own, so it ends at the bracket and not at the first colon:
  // "[::1]:80" gives "::1".
  if (address.starts_with('[')) {
    address.remove_prefix(1);
    host = address.substr(0, address.find(']'));
  } else {
    host = address.substr(0, address.find(':'));
  }
  return ascii::lower(host);
}

bool address_matches(std::string_view pattern_text, std::string_view address_text) {
  const std::string pattern = ascii::lower(white_space::trim(pattern_text));
  if (pattern.empty()) return false;
  std::string address = ascii::lower(address_text);
  // A pattern without a scheme is compared with the address without its scheme, so it fits http
  // and https alike.
  if (pattern.find("://") == std::string::npos) {
    if (const auto scheme = address.find("://"); scheme != std::string::npos) address.erase(0, scheme + 3);
  }
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const auto star = pattern.find('*', start);
    pieces.push_back(std::string_view(pattern).substr(start, star == std::string::npos ? std::string::npos : star - start));
    if (star == std::string::npos) break;
    start = star + 1;
  }
  std::string_view rest = address;
  // Without a star the whole address must be equal; a pattern is no prefix or substring search.
  if (pieces.size() == 1) return rest == pieces[0];
  if (!rest.starts_with(pieces.front())) return false;
  rest.remove_prefix(pieces.front().size());
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    const auto found = rest.find(pieces[i]);
    if (found == std::string_view::npos) return false;
    rest.remove_prefix(found + pieces[i].size());
  }
  return rest.ends_with(pieces.back());
}

bool panel_site_listed(const CaptureRules& rules, std::string_view page) {
  const std::string host = host_of(page);
  const auto sites = white_space::split(rules.video_panel_sites);
  return std::any_of(sites.begin(), sites.end(), [&](std::string_view site) { return host_matches_site(host, site); });
}

bool panel_allowed(const CaptureRules& rules, std::string_view page, std::string_view browser) {
  if (browser_refusal(rules, browser) || !rules.video_panel) return false;
  return !panel_site_listed(rules, page);
}

}  // namespace capture
