/*
 * Turns a report and the worker's progress into the window's wording and the new-issue form's
 * address. The functions keep no state and take no lock, so a caller passing shared progress must
 * hold its mutex or pass a copy. What the user typed goes through the same trimming for the copied
 * text and for the form.
 */
#include "windows/crash/report_texts.h"

#include <utility>
#include <vector>

#include "texts/language_digits.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace crashui {
namespace {

using crash::ReportKind;

constexpr double kMegabyte = 1024.0 * 1024.0;

// Returns a view into `text`, which must outlive it. In " a b " the first and last kept positions
// are 1 and 3, giving "a b".
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlank);
  // All blank or empty: there is no start position to cut from, and substr would throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Counts 1024 * 1024 bytes to the megabyte, with one decimal: 1572864 bytes is 1.5.
std::string megabytes(std::uint64_t bytes) {
  return i18n::format_decimal(static_cast<double>(bytes) / kMegabyte, 1);
}

}  // namespace

// `running` matters only for a panic and `recovered` only for a freeze; a panic that ended the
// program gets the same headline as a crash or an exit.
std::string_view headline(ReportKind kind, bool running, bool recovered) {
  if (kind == ReportKind::panic && running) return "ZARO Download hit an internal error";
  if (kind == ReportKind::freeze) {
    return recovered ? "ZARO Download stopped responding for a while" : "ZARO Download stopped responding";
  }
  return "ZARO Download closed unexpectedly";
}

std::optional<std::string> status_line(const ReportProgress& progress) {
  // Comes first because `searching` is already set while the symbols are fetched, before the
  // search itself begins; checked later, the progress would stay hidden.
  if (progress.fetching) {
    // The total is unknown until the fetch reports one, and shows as "?" until then.
    const std::string total = progress.fetching->total ? megabytes(*progress.fetching->total) : std::string("?");
    return intl::fill_placeholders(
        i18n::tr("Making the report readable: fetching the symbols ({done} of {total} MB)\u2026"),
        {{"done", megabytes(progress.fetching->done)}, {"total", total}});
  }
  if (progress.found) {
    return intl::fill_placeholders(i18n::tr("Already reported as issue #{number}: {title}"),
                                   {{"number", i18n::in_language_digits(std::to_string(progress.found->number))},
                                    {"title", progress.found->title}});
  }
  if (progress.searching) return std::string(i18n::tr("Looking for this problem on GitHub\u2026"));
  // Reached only once the search is over without a match, so a failed fetch is not mentioned
  // beside a found issue.
  if (progress.symbols_failure) {
    return std::string(i18n::tr("The symbols couldn't be fetched: some lines of the report show addresses instead "
                                "of names (the developers can still read them)."));
  }
  return std::nullopt;
}

std::string combined_text(std::string_view what, std::string_view report) {
  const std::string_view typed = trimmed(what);
  // Blank input adds no heading, and the report is returned unchanged.
  if (typed.empty()) return std::string(report);
  std::string out = "What I was doing:\n";
  out += typed;
  out += "\n\n";
  out += report;
  return out;
}

std::string_view issue_title(ReportKind kind, bool recovered) {
  switch (kind) {
    case ReportKind::crash: return "ZARO crashed";
    case ReportKind::panic: return "ZARO hit an internal error and closed";
    case ReportKind::freeze:
      return recovered ? "The window stopped responding (it recovered)" : "The window stopped responding";
    case ReportKind::exit: return "ZARO closed unexpectedly";
  }
  // For a value outside the four kinds; the switch has no default.
  return "ZARO crashed";
}

std::string issue_form_address(const crash::ReportRecord& report, std::string_view what, const crash::CodeHost& host) {
  // A report without a session still gets a form, filled from a default Session.
  const crash::Session session = report.state.session.value_or(crash::Session{});
  // An exit with signature S gives "ZARO closed unexpectedly: S".
  const std::string title =
      std::string(issue_title(report.kind, report.state.recovered)) + ": " + report.signature;
  const std::vector<std::pair<std::string, std::string>> fields{
      {"version", session.version + " (" + session.commit + ")"},
      {"os", session.os},
      {"os-version", session.os_version},
      {"install", session.install},
      {"kind", std::string(crash::kind_name(report.kind))},
      {"signature", report.signature},
      {"what", std::string(trimmed(what))}};
  // The note speaks of a folder that just opened, so whoever opens this address must open the
  // report's folder too.
  return github::new_issue_url(title, fields, report.text,
                               "(The report was cut to fit here. The whole of it is in the .txt file in the folder "
                               "that just opened: please drag it into this box.)",
                               host);
}

}  // namespace crashui
