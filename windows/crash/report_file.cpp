/*
 * Finds the newest crash report whose name is not in the shown list, adds names to that list, and
 * parses a report's text back into a record. The file name carries the time and the kind, and the
 * lines of the text carry the rest. File system errors are taken as nothing found, not thrown.
 */
#include "windows/crash/report_file.h"

#include <fcntl.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace crashui {
namespace {

namespace fs = std::filesystem;
using crash::ReportKind;

constexpr std::string_view kShownList = "shown.txt";

// A missing list reads as an empty set, so before the first mark_shown each report counts as
// unseen.
std::set<std::string> shown_names(const fs::path& crashes) {
  std::set<std::string> names;
  std::ifstream in(crashes / kShownList);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.insert(line);
  }
  return names;
}

// "2026-12-19_09-30-00-freeze-2.txt" → freeze.
std::optional<ReportKind> kind_of(std::string_view stem) {
  for (const auto kind : {ReportKind::crash, ReportKind::panic, ReportKind::freeze, ReportKind::exit}) {
    const std::string mark = "-" + std::string(crash::kind_name(kind));
    // The time "2026-12-19_09-30-00" fills positions 0 to 18, so the search for the mark starts at
    // 19; a shorter stem such as "shown" has no kind.
    const auto at = stem.find(mark, 19);
    if (at == std::string_view::npos) continue;
    const std::string_view rest = stem.substr(at + mark.size());
    // After the kind may come nothing or a dash and digits: "-freeze-2" leaves "-2" and is
    // accepted, "-freeze-old" is not.
    if (rest.empty() || (rest.front() == '-' && rest.find_first_not_of("0123456789", 1) == std::string_view::npos)) {
      return kind;
    }
  }
  return std::nullopt;
}

std::optional<std::string> after(std::string_view line, std::string_view prefix) {
  if (!line.starts_with(prefix)) return std::nullopt;
  return std::string(line.substr(prefix.size()));
}

}  // namespace

std::optional<fs::path> unseen_report(const fs::path& data_folder) {
  const fs::path crashes = data_folder / "crashes";
  std::error_code ec;
  if (!fs::is_directory(crashes, ec)) return std::nullopt;
  const auto shown = shown_names(crashes);
  std::optional<fs::path> newest;
  for (const auto& entry : fs::directory_iterator(crashes, ec)) {
    const fs::path& p = entry.path();
    // The shown list is a .txt file in this folder too; the kind check keeps it out.
    if (p.extension() != ".txt" || !entry.is_regular_file(ec) || !kind_of(p.stem().string())) continue;
    if (shown.contains(p.filename().string())) continue;
    // Names start with a fixed-width time, so the greater name is the later report.
    if (!newest || p.filename() > newest->filename()) newest = p;
  }
  return newest;
}

void mark_shown(const fs::path& data_folder, const fs::path& report) {
  // The folder is the monitor's (0700); the list holds only file names.
  std::ofstream out(data_folder / "crashes" / kShownList, std::ios::app);
  // Must be the bare file name, the form unseen_report looks up.
  out << report.filename().string() << '\n';
}

std::optional<crash::ReportRecord> read_report_file(const fs::path& report) {
  std::ifstream in(report, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  crash::ReportRecord r;
  r.text = text.str();
  r.path = report;
  // A name without a known kind is read as a crash.
  r.kind = kind_of(report.stem().string()).value_or(ReportKind::crash);
  crash::Session session;
  bool has_session = false;
  std::istringstream lines(r.text);
  for (std::string line; std::getline(lines, line);) {
    if (auto v = after(line, "Signature: ")) r.signature = *v;
    if (line == "It answered again later.") r.state.recovered = true;
    if (auto v = after(line, "ZARO: ")) {
      // "<version> (<commit>)"
      const auto open = v->rfind(" (");
      // For "0.5.2 (abc1234)" `open` is 5 and the length 15: the version is the first 5 characters
      // and the commit the 7 from position 7. Without " (" the whole value is the version.
      session.version = v->substr(0, open);
      if (open != std::string::npos && v->ends_with(")")) session.commit = v->substr(open + 2, v->size() - open - 3);
      has_session = true;
    }
    if (auto v = after(line, "Installed with: ")) session.install = *v;
    if (auto v = after(line, "Program: ")) session.exe = *v;
    if (auto v = after(line, "System: ")) {
      const auto open = v->rfind(" (");
      session.os_version = v->substr(0, open);
      session.os = "Linux";
    }
  }
  // Only the "ZARO: " line makes a session; the other lines alone don't attach one.
  if (has_session) r.state.session = session;
  // The dump shares the report's name, with .dmp for .txt; without it `dump` stays empty and
  // fetch_report_symbols does nothing.
  fs::path dump = report;
  dump.replace_extension(".dmp");
  std::error_code ec;
  if (fs::exists(dump, ec)) r.dump = dump;
  return r;
}

}  // namespace crashui
