#pragma once
// What the crash report window says and sends, as pure choices over the report and its state:
// the headline, the status line, the text copied with what the user typed,
// and the new-issue form's title and address. Shown texts are translated; texts for the issue
// tracker stay in English. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crash/code_host.h"
#include "crash/github.h"
#include "crash/monitor.h"
#include "crash/report.h"

namespace crashui {

// What the report's worker has found so far, as the window reads it.
struct ReportProgress {
  struct Fetching {
    std::uint64_t done = 0;
    std::optional<std::uint64_t> total{};
  };
  std::optional<Fetching> fetching{};
  std::optional<std::string> symbols_failure{};
  std::optional<github::Found> found{};
  bool searching = false;
};

// `running`: the program the report is about still runs; `recovered`: it answered again after
// its freeze. English, translated by the caller.
[[nodiscard]] std::string_view headline(crash::ReportKind kind, bool running, bool recovered);

// The status line, translated: the symbols' progress, the issue found, the search, the symbols'
// failure, in that order; none for none of them.
[[nodiscard]] std::optional<std::string> status_line(const ReportProgress& progress);

// The report, preceded by "What I was doing:" and the typed text (trimmed) when there is any.
[[nodiscard]] std::string combined_text(std::string_view what, std::string_view report);

// The issue's title for the report's kind ("ZARO crashed", ...), never translated.
[[nodiscard]] std::string_view issue_title(crash::ReportKind kind, bool recovered);

// The new-issue form's address for the report, with the typed text in its "what" field.
[[nodiscard]] std::string issue_form_address(const crash::ReportRecord& report, std::string_view what,
                                             const crash::CodeHost& host);

}  // namespace crashui
