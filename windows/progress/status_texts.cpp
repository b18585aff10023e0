/*
 * Turns a download's stored record and its live state into the strings the window shows, keeping
 * nothing between calls. status_texts builds the page's values, taking the status from
 * status_text; its percentage and the title's both rest on fraction_done, so they share one cap. A
 * value that isn't known stays an empty string.
 */
#include "windows/progress/status_texts.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "app/list/row_texts.h"
#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "engine/download.h"
#include "i18n/placeholders.h"
#include "store/list_records.h"

namespace progress {

using store::DownloadStatus;

double fraction_done(const store::Item& item) {
  if (!item.size || *item.size == 0) return 0;
  return std::min(1.0, static_cast<double>(item.downloaded) / static_cast<double>(*item.size));
}

std::string window_title(const store::Item& item) {
  // Rounded down, so 99.9 % done still reads 99.
  const auto percent = static_cast<int>(std::floor(fraction_done(item) * 100));
  // The file name reads left to right, its extension at its end, in a right-to-left title too.
  // The percentage as the language writes one ("45 %" in German, Arabic-Indic digits in Arabic).
  return i18n::format_percent(percent / 100.0, 0) + " " + intl::isolate_ltr(item.file_name);
}

std::string status_text(const store::Item& item, const LiveState& live) {
  switch (item.status) {
    case DownloadStatus::downloading: {
      // One receiving connection is enough, whatever the others are doing.
      if (live.progress != nullptr)
        for (const auto& c : live.progress->connections)
          if (std::holds_alternative<download::ConnectionState::Receiving>(c.state.value))
            return std::string(i18n::tr("Receiving data..."));
      // A torrent's bytes also grow as the files it finds on disk are checked: it receives only
      // from a connected peer.
      if ((item.torrent || item.video) && live.job_runs && live.rate > 0 && (!item.torrent || live.peers.value_or(1) > 0))
        return std::string(i18n::tr("Receiving data..."));
      // A running job with no sign of incoming data, or no job yet, ends here.
      return std::string(i18n::tr("Connecting..."));
    }
    case DownloadStatus::stopped: return std::string(i18n::tr("Paused"));
    case DownloadStatus::complete: return std::string(i18n::tr("Complete"));
    case DownloadStatus::error: {
      // An error without a failure text still gets a full sentence, with "unknown" in its place.
      const std::string error = app::failure_text(item).value_or(std::string(i18n::tr("unknown")));
      return intl::fill_placeholders(i18n::tr("Error: {error}"), {{"error", error}});
    }
    case DownloadStatus::queued: break;
  }
  return std::string(i18n::tr("Waiting"));
}

StatusTexts status_texts(const store::Item& item, const LiveState& live) {
  StatusTexts t;
  t.status = status_text(item, live);
  if (item.size) t.file_size = i18n::format_size_precise(*item.size);
  const double fraction = fraction_done(item);
  const bool english = i18n::catalogue().language_code(i18n::current_language()) == "en";
  // Half of a file reads "( 50.00 % )" after the size in English; other languages place the sign
  // and digits their own way.
  t.downloaded = english ? fmt::format("{} ( {:.2f} % )", i18n::format_size_precise(item.downloaded), fraction * 100)
                         : fmt::format("{} ( {} )", i18n::format_size_precise(item.downloaded),
                                       i18n::format_percent(fraction, 2));
  if (item.status == DownloadStatus::downloading) {
    // A rate left over from a job that no longer runs counts as 0.
    const double rate = live.job_runs ? live.rate : 0;
    t.rate = i18n::format_speed(rate);
    // At 1 byte per second or less the time left stays empty, which also keeps the division below
    // away from zero.
    if (item.size && live.job_runs && rate > 1) {
      // The sizes are unsigned: without the comparison, more bytes than the size would wrap to a
      // huge remainder. With 3,000,000 bytes, 1,500,000 done and 50,000 a second, 30 seconds are
      // left.
      const double left = *item.size > item.downloaded ? static_cast<double>(*item.size - item.downloaded) : 0;
      t.time_left = i18n::format_duration(left / rate);
    }
  }
  // Three outcomes: yes, no, or empty while it isn't known whether the download can resume.
  if (item.resumable) t.resume = std::string(i18n::tr(*item.resumable ? "Yes" : "No"));
  return t;
}

}  // namespace progress
