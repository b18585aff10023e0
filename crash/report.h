#pragma once
// The crash report: one plain text written beside its dump in the data folder's "crashes" folder
// (or alone for an unexpected end), built from the records the program sent and the analysed
// dump. Log lines are redacted and the home folder is written "~", since the user may paste the
// report into a public issue.

#include "crash/analyze.h"
#include "crash/monitor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace crash {

struct ReportContext {
  MonitorState state;
  std::string time;  // UTC, RFC 3339 with whole seconds and "Z"
  std::vector<std::string> log_lines;
  std::optional<std::string> dump_name;
  std::optional<Analysis> analysis;
  std::optional<ReportKind> kind;
};

struct ReportRecord {
  std::optional<Analysis> analysis;
  std::optional<std::string> analysis_error;
  MonitorState state;
  ReportKind kind = ReportKind::crash;
  std::string text;
  std::string signature;
  std::filesystem::path path;
  std::optional<std::filesystem::path> dump;
};

enum class FreezeClass : std::uint8_t { all_along, waiting, busy_elsewhere, undecided };

namespace report {

// "%Y-%m-%d_%H-%M-%S-<kind>" in local time.
[[nodiscard]] std::string file_stem(ReportKind kind);

[[nodiscard]] std::string report_text(const ReportContext& context,
                                      const std::optional<std::filesystem::path>& profile);
[[nodiscard]] std::string signature(ReportKind kind, const ReportContext& context);

[[nodiscard]] FreezeClass classify_freeze(const ReportContext& context, const Frame* top,
                                          const std::optional<std::string>& main_module);
[[nodiscard]] std::string clean_function_name(std::string_view name);
[[nodiscard]] bool is_candidate_frame(std::string_view cleaned);
[[nodiscard]] std::size_t panic_entry_index(const std::vector<Frame>& frames);
[[nodiscard]] std::string thread_title(const Thread& thread);
void write_frames(std::string& out, const std::vector<Frame>& frames, std::size_t from,
                  std::optional<std::size_t> limit);
[[nodiscard]] std::string scrub_profile(std::string text,
                                        const std::optional<std::filesystem::path>& profile);

// Analyses the dump (when there is one) with the symbols in `symbols_folder`, builds the text and
// writes it: beside the dump with the extension "txt", else as a new "<stem>.txt" in "crashes".
// A file that cannot be written still gives the record with its text.
[[nodiscard]] ReportRecord write_report(const std::optional<std::filesystem::path>& dump,
                                        ReportKind kind, const MonitorState& state,
                                        const std::filesystem::path& data_folder,
                                        const std::optional<std::filesystem::path>& symbols_folder);

}  // namespace report
}  // namespace crash
