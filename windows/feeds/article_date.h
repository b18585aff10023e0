#pragma once
// The date a feed gives an article, read and shown in the UI language: RSS writes it as RFC 822
// does ("Tue, 08 Dec 2026 21:30:00 +0000"), Atom and Dublin Core as RFC 3339 does
// ("2026-12-08T21:30:00Z", or a date alone), and the window shows it through ICU in the
// language's own words and digits ("Dec 8, 2026, 9:30 PM", "2026年12月8日 21:30"), in the local
// time zone and with the clock the regional settings choose. Any thread.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace feedsdlg {

struct ArticleTime {
  std::chrono::sys_seconds at{};
  bool has_time = true;  // false for a date alone, which is shown as written, with no time
  bool operator==(const ArticleTime&) const = default;
};

// The point in time the text names; nullopt for a text of neither form (or a date that does not
// exist). A time without a zone is read as UTC.
[[nodiscard]] std::optional<ArticleTime> parse_article_date(std::string_view text);

// The time as the language `tag` writes a date with its month's name ("en", "zh-hans", "ar"), the
// time of day in `zone` (an IANA name; the system's own when empty), on a 24-hour clock when
// `clock24` is set, 12-hour when it is not and as the language does when it is nullopt.
[[nodiscard]] std::string format_article_date(const ArticleTime& time, std::string_view tag, std::string_view zone = {},
                                              std::optional<bool> clock24 = std::nullopt);

// A stored date as the window shows it: in the UI language and the regional clock; the stored
// text itself when it cannot be read.
[[nodiscard]] std::string shown_article_date(std::string_view stored);

}  // namespace feedsdlg
