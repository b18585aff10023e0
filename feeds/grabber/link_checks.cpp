#include "feeds/grabber/link_checks.h"
#include "errors/error_texts.h"

#include <algorithm>

#include "core/ascii.h"
#include "engine/download.h"
#include "engine/download_error.h"
#include "engine/files/naming.h"
#include "engine/probe.h"
#include "feeds/grabber/grabber_model.h"

namespace grabber {

void ResultSlot::store(CheckResult result) {
  std::lock_guard lock(mu_);
  value_ = std::move(result);
}

std::optional<CheckResult> ResultSlot::take() {
  std::lock_guard lock(mu_);
  return std::exchange(value_, std::nullopt);
}

std::vector<CheckJob> next_checks(const GrabberState& state) {
  std::vector<std::string> hosts;
  for (const GrabbedLink& link : state.links) {
    if (link.status.kind == LinkStatus::Kind::Checking) hosts.emplace_back(link.address.host());
  }
  std::size_t budget = hosts.size() >= kMaxChecks ? 0 : kMaxChecks - hosts.size();
  std::vector<CheckJob> jobs;
  for (std::size_t i = 0; i < state.links.size() && budget > 0; ++i) {
    const GrabbedLink& link = state.links[i];
    if (link.status.kind != LinkStatus::Kind::NotChecked || link.listed) continue;
    const std::string host(link.address.host());
    if (static_cast<std::size_t>(std::count(hosts.begin(), hosts.end(), host)) >= kMaxChecksPerHost) continue;
    hosts.push_back(host);
    jobs.push_back(CheckJob{i, link.address, link.record});
    --budget;
  }
  return jobs;
}

void start_check(GrabberState& state, std::size_t link, std::shared_ptr<ResultSlot> slot) {
  if (link >= state.links.size()) return;
  GrabbedLink& l = state.links[link];
  l.status = LinkStatus{LinkStatus::Kind::Checking};
  l.check_slot = std::move(slot);
}

bool apply_check_results(GrabberState& state) {
  std::vector<std::size_t> renamed_packages;
  for (GrabbedLink& link : state.links) {
    if (!link.check_slot) continue;
    auto result = link.check_slot->take();
    if (!result) continue;
    link.check_slot.reset();
    if (const auto* failure = std::get_if<LinkStatus>(&result->value)) {
      if (failure->kind == LinkStatus::Kind::Offline) link.checked = false;
      link.status = *failure;
      continue;
    }
    const auto& found = std::get<CheckResult::Found>(result->value);
    link.status = LinkStatus{LinkStatus::Kind::Online};
    link.size = found.size;
    std::string name = naming::sanitize_file_name(found.file_name);
    if (!name.empty() && name != link.name) {
      link.name = std::move(name);
      renamed_packages.push_back(link.package);
    }
  }
  for (const std::size_t package : renamed_packages) refresh_package(state, package);
  return std::any_of(state.links.begin(), state.links.end(),
                     [](const GrabbedLink& l) { return l.status.kind == LinkStatus::Kind::Checking; });
}

LinkStatus status_of_failure(const download::DownloadError& error) {
  using Kind = LinkStatus::Kind;
  std::optional<std::uint16_t> status;
  if (const auto* s = error.get_if<download::DownloadError::Status>()) status = s->status;
  if (error.is<download::DownloadError::Throttled>()) return LinkStatus{Kind::Busy};
  if (status) {
    switch (*status) {
      case 401:
      case 403: return LinkStatus{Kind::NeedsLogin};
      case 404:
      case 410: return LinkStatus{Kind::Offline, *status};
      case 429:
      case 503: return LinkStatus{Kind::Busy};
      default: break;
    }
  }
  return LinkStatus{Kind::Failed, 0, errors::user_error_text(error)};
}

asio::awaitable<void> run_check(rt::Runtime& runtime, download::DownloadOptions options, CheckJob job,
                                std::shared_ptr<ResultSlot> slot) {
  http::HeaderList headers;
  if (job.record.referer) headers.push_back({"Referer", *job.record.referer});
  if (job.record.cookie) headers.push_back({"Cookie", *job.record.cookie});
  if (job.record.user_agent) options.user_agent = *job.record.user_agent;
  auto info = co_await download::probe_for_info(runtime, std::move(headers), job.address, options);
  if (!info) {
    slot->store(CheckResult{status_of_failure(info.error())});
    co_return;
  }
  slot->store(CheckResult{CheckResult::Found{info->size, info->file_name}});
}

}  // namespace grabber
