#pragma once
// The host's log of downloads left to the browser: one line per decline, appended to its own file
// `logs/nmhost.log` in the data folder (the program rotates its own log; the host keeps to this
// one). At 1 MiB the file is moved to `nmhost.log.1` and started afresh. Failures are silent.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace nmhost {

inline constexpr std::uint64_t kLogCap = 1 << 20;

// At most `limit` characters of `text`, control characters (C0, DEL, C1) as spaces.
std::string log_safe_text(std::string_view text, std::size_t limit);
// "browser integration: {browser} keeps {subject}: {explanation}".
std::string decline_log_text(std::string_view browser, std::string_view site, std::string_view name,
                             std::string_view explanation, bool is_private);
// Appends "{UTC time}  INFO nmhost vorq_nmhost: {message}" to the log in `logs_folder`.
void append_log_line(const std::filesystem::path& logs_folder, std::string_view message, std::uint64_t cap = kLogCap);
// The same in the data folder's `logs` folder; nothing without a data folder.
void append_log(std::string_view message);
void log_decline(std::string_view browser, std::string_view site, std::string_view name, std::string_view explanation,
                 bool is_private);

}  // namespace nmhost
