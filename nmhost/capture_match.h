#pragma once
// The capture decisions of the host: which browser sent a message, whether a download is taken
// over or left to the browser and why, and whether the video button may show on a page. Pure
// functions of their arguments.

#include "nmhost/capture_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nmhost {
struct Message;
}

namespace capture {

// Why a download is left to the browser; in the order the checks are made.
enum class DeclineReason : std::uint8_t { IntegrationOff, Browser, FileType, Site, Address, Small };

std::string_view reason_word(DeclineReason reason);         // "integration-off", ...
std::string_view reason_name(DeclineReason reason);         // "IntegrationOff", ...
std::string_view reason_explanation(DeclineReason reason);  // the log wording
// Exact word to reason; any other text (such as "site-access") gives none.
std::optional<DeclineReason> parse_reason(std::string_view word);

// "Microsoft Edge", "Opera", "Mozilla Firefox", "Google Chrome", "Apple Safari", "LibreWolf",
// "Floorp", "Waterfox", "Brave Browser", "Zen Browser" or empty: the brands first, then the agent.
std::string browser_name(std::string_view user_agent, const std::vector<std::string>& brands);
std::string browser_from_agent(std::string_view user_agent);

std::optional<DeclineReason> browser_refusal(const CaptureRules& rules, std::string_view browser);
bool capture_enabled(const CaptureRules& rules, std::string_view browser);
// IntegrationOff, Browser, FileType, Site, Address or none (never Small).
std::optional<DeclineReason> check_download(const CaptureRules& rules, std::string_view address,
                                            std::string_view file_name, std::string_view browser);
std::string request_file_name(const nmhost::Message& request);
std::optional<DeclineReason> decide_download(const nmhost::Message& request, const CaptureRules& rules);

// The lower-cased host of an address (user, port and brackets dropped); may be empty.
std::string host_of(std::string_view address);
// One `excluded_addresses` pattern (`*` for any text) against an address, ASCII case ignored.
bool address_matches(std::string_view pattern, std::string_view address);
bool panel_site_listed(const CaptureRules& rules, std::string_view page);
bool panel_allowed(const CaptureRules& rules, std::string_view page, std::string_view browser);

}  // namespace capture
