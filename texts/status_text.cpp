/*
 * Turns a snapshot of a download into one short status text. Remote transfer progress comes first,
 * then a running check, then the download's own state, percentage or size. The two optional
 * helpers return nullopt when their case doesn't apply, so status_text can try them in turn and
 * fall through.
 */
#include "texts/status_text.h"

#include <algorithm>

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace launch {
namespace {

using State = StatusInput::State;

// An empty total gives 0 instead of a division by zero, and 120 checked of 100 is held at 1.0.
double share(const StatusInput::ByteCounts& counts) {
  if (counts.total == 0) return 0.0;
  return std::min(1.0, static_cast<double>(counts.checked) / static_cast<double>(counts.total));
}

std::string checking(double fraction) {
  const std::string percent = i18n::format_percent(fraction, 0);
  return intl::fill_placeholders(i18n::tr("Checking {percent}"), {{"percent", percent}});
}

}  // namespace

std::optional<std::string> remote_transfer_status_text(const StatusInput& item) {
  if (!item.job || !item.job->debrid_transfer || !item.job->debrid_status) return std::nullopt;
  const auto& status = *item.job->debrid_status;
  const std::string percent = status.progress ? i18n::format_percent(*status.progress, 2) : "...";
  return intl::fill_placeholders(i18n::tr("{percent} at {service}"), {{"service", status.service}, {"percent", percent}});
}

std::optional<std::string> checking_status_text(const StatusInput& item) {
  if (!item.torrent) return std::nullopt;
  // A running job outranks disk_check, which is read only when there is no job.
  if (!item.job) {
    if (!item.disk_check) return std::nullopt;
    return checking(share(*item.disk_check));
  }
  if (!item.job->has_snapshot || !item.job->verifying) return std::nullopt;
  return checking(item.job->checked ? share(*item.job->checked) : 0.0);
}

std::string status_text(const StatusInput& item) {
  if (auto text = remote_transfer_status_text(item)) return std::move(*text);
  if (auto text = checking_status_text(item)) return std::move(*text);
  // Torrents being verified have already returned above, so this is reached by other downloads.
  if (item.job && item.job->has_snapshot && item.job->verifying) return std::string(i18n::tr("Verifying..."));
  switch (item.state) {
    case State::queued:
      if (item.downloaded == 0) return std::string(i18n::tr("Waiting"));
      break;
    case State::complete: return std::string(i18n::tr("Complete"));
    case State::error: return std::string(i18n::tr("Error"));
    case State::downloading:
    case State::stopped: break;
  }
  // An unknown or zero size can't be divided by. Otherwise 250 of 1000 bytes shows 25% with two
  // decimals, for a stopped download too.
  if (item.size && *item.size != 0) {
    return i18n::format_percent(static_cast<double>(item.downloaded) / static_cast<double>(*item.size), 2);
  }
  switch (item.state) {
    case State::downloading: return item.downloaded == 0 ? std::string() : i18n::format_size_spaced(item.downloaded);
    case State::stopped: return std::string(i18n::tr("Stopped"));
    // Reached by a queued download that has bytes but no usable size.
    default: return std::string(i18n::tr("Waiting"));
  }
}

}  // namespace launch
