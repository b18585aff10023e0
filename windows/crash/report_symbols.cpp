/*
 * Analyses a report's dump, fetches the release's symbols if some are missing, analyses again and
 * puts the new stacks into the report. Progress, failure and the new text reach the window through
 * ReportShared, locked briefly for each change and followed by a repaint. The slow work, both
 * analyses and the download, runs without the lock, so the window can keep drawing.
 */
#include "windows/crash/report_symbols.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/network/network_slots.h"
#include "core/log.h"
#include "core/runtime.h"
#include "crash/analyze.h"
#include "crash/restacked_report.h"
#include "crash/symbol_fetch.h"
#include "crash/symbols.h"
#include "engine/download.h"
#include "ipc/data_folder.h"

namespace crashui {
namespace {

namespace fs = std::filesystem;

// The installer kind of a copy built here: its own build has every symbol.
constexpr std::string_view kBuiltFromSource = "Built from source";

logging::Logger symbols_logger() { return logging::get("zarodownload::crashui"); }

// The version comes from the report's text and names a folder under the data folder, so a name
// that could lead elsewhere, such as ".." or one with a slash, is refused.
bool plain_version_name(std::string_view version) {
  return !version.empty() && version != "." && version != ".." && version.find('/') == std::string_view::npos;
}

// Replaces the report's file by one with `text` (written beside it, then renamed over it).
void rewrite_report(const fs::path& path, const std::string& text) {
  // In the same folder, so the rename replaces the report in one step; the name ends in
  // ".txt.new", which unseen_report passes over if it is left behind.
  const fs::path temporary = fs::path(path).concat(".new");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    symbols_logger().warn("crash report: {} couldn't be rewritten with the symbols", path.string());
    return;
  }
  std::size_t written = 0;
  // One write may take only part of the text, so the loop goes on from where it stopped; an error
  // leaves `written` short.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // Flushed to disk before the rename, so the report's name doesn't come to stand for data not yet
  // stored.
  const bool whole = written == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  std::error_code ec;
  if (whole) fs::rename(temporary, path, ec);
  // On failure the old report is still in place and only the temporary file goes.
  if (!whole || ec) {
    fs::remove(temporary, ec);
    symbols_logger().warn("crash report: {} couldn't be rewritten with the symbols", path.string());
  }
}

std::expected<void, std::string> fetch_release_symbols(ReportShared& shared, const fs::path& data_folder, const std::string& version,
                                       const crash::CodeHost& host, const std::function<void()>& repaint) {
  const auto progress = [&shared, &repaint](std::uint64_t done, std::optional<std::uint64_t> total) {
    {
      std::lock_guard lock(shared.mutex);
      // Updates the counts only while a fetch is shown, so a late call can't bring its status line
      // back.
      if (shared.progress.fetching) shared.progress.fetching = ReportProgress::Fetching{done, total};
    }
    if (repaint) repaint();
  };
  try {
    rt::Runtime runtime;
    auto done = rt::block_on(runtime, crash::symbols::fetch_symbols(runtime, settings::net_options(), data_folder,
                                                                    version, progress, host));
    // Two layers of result: an empty outer one means the task itself failed, the inner one holds
    // the fetch's own success or error.
    if (!done) return std::unexpected(std::string("the fetch task failed"));
    return *done;
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace

void fetch_report_symbols(ReportShared& shared, const crash::ReportRecord& report, const fs::path& data_folder,
                          const crash::CodeHost& host, const std::function<void()>& repaint) {
  if (!report.dump || !report.state.session || report.state.session->install == kBuiltFromSource) return;
  const std::string version = report.state.session->version;
  if (!plain_version_name(version)) return;
  // The same folder serves both analyses; the fetch in between fills it.
  const std::vector<fs::path> folders{crash::symbols::symbols_path(data_folder, version)};
  const auto first = crash::analyze::analyze(*report.dump, folders, report.state.session->exe);
  // Symbols already present for this version are not fetched again, even if the analysis still
  // lacks some.
  if (!first || first->missing_symbols.empty() || crash::symbols::symbols_present(data_folder, version)) return;

  {
    std::lock_guard lock(shared.mutex);
    shared.progress.fetching = ReportProgress::Fetching{};
  }
  if (repaint) repaint();
  const auto fetched = fetch_release_symbols(shared, data_folder, version, host, repaint);
  {
    std::lock_guard lock(shared.mutex);
    // Cleared under the same lock that sets the failure, so the window never sees a failed fetch
    // as ended without its reason.
    shared.progress.fetching.reset();
    if (!fetched) shared.progress.symbols_failure = fetched.error();
  }
  if (repaint) repaint();
  if (!fetched) {
    symbols_logger().warn("crash report: symbols not fetched: {}", fetched.error());
    return;
  }

  const auto again = crash::analyze::analyze(*report.dump, folders, report.state.session->exe);
  if (!again) {
    symbols_logger().warn("crash report: the dump couldn't be read again: {}", again.error());
    return;
  }
  // Scrubbed after the stacks are put in, so the new lines go through it too before the file or
  // the window gets them.
  std::string text = crash::report::scrub_profile(crash::report::with_new_stacks(report.text, *first, *again),
                                                  ipc::profile_dir());
  if (text == report.text) return;
  rewrite_report(report.path, text);
  symbols_logger().info("crash report: made readable with the symbols of {}", version);
  {
    std::lock_guard lock(shared.mutex);
    // The window gets the text even when the file couldn't be rewritten, as rewrite_report only
    // logs that.
    shared.readable_text = std::move(text);
  }
  if (repaint) repaint();
}

}  // namespace crashui
