#pragma once
// The server's file time from MDTM: "YYYYMMDDhhmmss" or "YYYYMMDDhhmmss.fff", always UTC.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ftp {

struct FileTime {
  std::chrono::sys_seconds time{};  // the fraction dropped
  std::string http_date{};          // the same second as an IMF-fixdate, the form resume compares
  bool operator==(const FileTime&) const = default;
};

// The MDTM reply's message (white space around it ignored). Nothing for any other form, a month,
// day, hour (< 24), minute or second (< 60) out of range, or a time before 1970-01-01 00:00:00.
[[nodiscard]] std::optional<FileTime> parse_mdtm(std::string_view text);

}  // namespace ftp
