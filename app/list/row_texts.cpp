#include "app/list/row_texts.h"

#include <cmath>

#include "texts/number_texts.h"
#include "texts/regional.h"
#include "texts/ui_language.h"
#include "core/ascii.h"
#include "errors/error_texts.h"
#include "i18n/placeholders.h"

namespace app {
namespace {

using store::DownloadStatus;

launch::StatusInput::State status_state(DownloadStatus status) {
  using S = launch::StatusInput::State;
  switch (status) {
    case DownloadStatus::queued: return S::queued;
    case DownloadStatus::downloading: return S::downloading;
    case DownloadStatus::stopped: return S::stopped;
    case DownloadStatus::complete: return S::complete;
    case DownloadStatus::error: return S::error;
  }
  return S::queued;
}

std::string state_key(DownloadStatus status) {
  switch (status) {
    case DownloadStatus::queued: return "Waiting";
    case DownloadStatus::downloading: return "Downloading";
    case DownloadStatus::stopped: return "Stopped";
    case DownloadStatus::complete: return "Complete";
    case DownloadStatus::error: return "Error";
  }
  return {};
}

std::string stored_time_text(const std::optional<std::string>& stored) {
  return stored && !stored->empty() ? i18n::display_timestamp(*stored) : std::string();
}

std::string time_left(const store::Item& item, const std::optional<RowJob>& job) {
  if (item.status != DownloadStatus::downloading || !item.size || !job || !(job->speed > 1.0)) return {};
  const std::uint64_t left = *item.size > item.downloaded ? *item.size - item.downloaded : 0;
  return i18n::format_duration(std::round(static_cast<double>(left) / job->speed));
}

}  // namespace

std::string file_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return ascii::lower(file_name.substr(dot + 1));
}

launch::StatusInput status_input(const store::Item& item, const std::optional<RowJob>& job) {
  launch::StatusInput in;
  in.state = status_state(item.status);
  in.downloaded = item.downloaded;
  in.size = item.size;
  in.torrent = item.torrent.has_value();
  if (job) in.job = job->status;
  return in;
}

std::optional<std::string> failure_text(const store::Item& item) {
  if (item.failure) return errors::user_error_text(item.failure->error);
  return item.error;
}

RowTexts row_texts(const store::Item& item, const RowFacts& facts) {
  RowTexts row;
  row.extension = file_extension(item.file_name);
  row.file_name = item.file_name;
  if (item.size) row.size = i18n::format_size_spaced(*item.size);
  auto status = status_input(item, facts.job);
  status.disk_check = facts.disk_check;
  if (facts.extracting)
    row.status = i18n::tr("Extracting...");
  else if (facts.listing)
    row.status = i18n::tr("Getting the torrent's details...");
  else if (item.status == DownloadStatus::downloading && facts.job && facts.job->retrying)
    row.status = intl::fill_placeholders(i18n::tr("Retrying: {error}"), {{"error", *facts.job->retrying}});
  else
    row.status = launch::status_text(status);
  row.time_left = time_left(item, facts.job);
  if (facts.job) row.transfer_rate = i18n::format_speed(facts.job->speed);
  row.last_try = stored_time_text(item.last_try);
  const std::optional<std::string> failure = failure_text(item);
  row.description = failure && !failure->empty() ? *failure
                    : item.description.empty()   ? facts.note
                                                 : item.description;
  row.added = stored_time_text(item.added);
  row.source = item.torrent || item.remote ? "Torrent" : "Web";
  if (item.torrent) {
    const std::uint32_t peers = facts.job && facts.job->peers ? *facts.job->peers : 0;
    row.peers = i18n::format_integer(peers);
    const double ratio =
        item.downloaded == 0 ? 0.0 : static_cast<double>(item.torrent->uploaded) / static_cast<double>(item.downloaded);
    row.share_ratio = i18n::format_decimal(ratio, 2);
  }
  row.state_key = state_key(item.status);
  row.queued = facts.queued;
  return row;
}

}  // namespace app
