/*
 * Downloads the release file for this copy, checks it and applies it, as one task on the runtime.
 * The signed checksum list comes first, then the file with the digest from that list, then a
 * rename and apply_update on a blocking thread. The task and the UpdateJob share a JobState,
 * through which progress and the final outcome travel; destroying the job aborts the task.
 */
#include "app/updates/update_job.h"

#include "errors/error_texts.h"
#include "app/network/network_slots.h"
#include "core/runtime.h"
#include "core/version.h"
#include "tools/update/checksum_list.h"
#include "tools/update/fetch.h"
#include "tools/update/release.h"

#include <algorithm>
#include <system_error>

namespace updates {
namespace {

namespace fs = std::filesystem;
using tools_update::ToolUpdateError;

// Names must match exactly, and the first match wins. The pointer leads into the given vector:
// download_and_verify can keep it across its waits because `setup` lives in the coroutine's frame.
const ReleaseAsset* find_asset(const std::vector<ReleaseAsset>& assets, std::string_view name) {
  const auto it = std::ranges::find_if(assets, [&](const ReleaseAsset& a) { return a.name == name; });
  return it == assets.end() ? nullptr : &*it;
}

std::string download_user_agent() { return "ZaroDownload/" + std::string(build::kVersion); }

UpdateOutcome fail(const ToolUpdateError& error) { return failed_outcome(errors::update_error_text(error)); }

asio::awaitable<UpdateOutcome> download_and_verify(rt::Runtime& runtime, std::shared_ptr<JobState> state,
                                                   std::function<void()> wake, JobSetup setup) {
  if (!setup.place.updates_folder) co_return failed_outcome("no data folder");
  const ReleaseAsset* sums = find_asset(setup.assets, kSumsName);
  if (sums == nullptr) co_return fail(ToolUpdateError::no_asset(kSumsName));
  const download::DownloadOptions network = settings::net_options();
  auto client = tools_update::release_client(runtime, network, sums->url, download_user_agent());
  if (!client) co_return fail(client.error());
  const ReleaseAsset* signature = find_asset(setup.assets, kSignatureName);
  if (signature == nullptr) co_return fail(ToolUpdateError::no_asset(kSignatureName));
  // The list is fetched with its signature before any byte of the release file, so a list that
  // fails here ends the job with nothing downloaded.
  auto list = co_await tools_update::fetch_signed_list(runtime, *client, sums->url, signature->url, setup.verifier);
  if (!list) co_return fail(list.error());
  const auto digest = tools_update::checksum_for(*list, setup.file_name);
  if (!digest) co_return fail(ToolUpdateError::no_asset("checksum for " + setup.file_name));
  std::error_code ec;
  fs::create_directories(*setup.place.updates_folder, ec);
  if (ec) co_return fail(ToolUpdateError::disk(ec.message()));
  const ReleaseAsset* file = find_asset(setup.assets, setup.file_name);
  if (file == nullptr) co_return fail(ToolUpdateError::no_asset(setup.file_name));
  // The file carries the extra ending until the engine reports success for the expected digest:
  // app.zip is written as app.zip.download, and the plain name appears only through the rename.
  const fs::path downloading = *setup.place.updates_folder / (setup.file_name + ".download");
  const fs::path target = *setup.place.updates_folder / setup.file_name;
  auto fetched = co_await tools_update::download_with_engine(runtime, &state->progress, file->url, downloading, *digest,
                                                             network);
  if (!fetched) co_return fail(fetched.error());
  fs::rename(downloading, target, ec);
  if (ec) co_return fail(ToolUpdateError::disk(ec.message()));
  tools_update::write_origin_mark(target, file->url);
  // Set before the wake, so a frame drawn because of it already sees that the download is over and
  // the apply step has begun.
  state->installing = true;
  if (wake) wake();
  // Kept in the frame and captured by reference: the apply step is awaited here.
  const tools::InstallKind kind = setup.kind;
  const ApplyPlace& place = setup.place;
  UpdateOutcome outcome =
      co_await rt::run_blocking(runtime, [kind, &target, &place] { return apply_update(kind, target, place); });
  co_return outcome;
}

}  // namespace

std::optional<std::string> pick_installer_asset(tools::InstallKind kind, const ReleaseInfo& release) {
  // download_and_verify fails without the checksum list and its signature, so a release lacking
  // either offers no file at all.
  if (find_asset(release.assets, kSumsName) == nullptr || find_asset(release.assets, kSignatureName) == nullptr) {
    return std::nullopt;
  }
  // The order of the names is the order of preference: the first one the release really has is
  // taken.
  for (const std::string& name : tools::release_asset_names(kind, release.version)) {
    if (find_asset(release.assets, name) != nullptr) return name;
  }
  return std::nullopt;
}

UpdateJob::~UpdateJob() {
  if (task_.valid()) task_.abort();
}

std::optional<UpdateOutcome> UpdateJob::take_result() {
  std::lock_guard lock(state_->mutex);
  std::optional<UpdateOutcome> out = std::move(state_->result);
  // Moving from an optional leaves it engaged, so without the reset the next call would return an
  // emptied outcome instead of none. This way the result is handed out once.
  state_->result.reset();
  return out;
}

std::unique_ptr<UpdateJob> start_download(rt::Runtime& runtime, std::function<void()> wake, JobSetup setup) {
  auto state = std::make_shared<JobState>();
  auto task = rt::spawn(runtime, [&runtime, state, wake, setup = std::move(setup)]() -> asio::awaitable<void> {
    UpdateOutcome outcome = co_await download_and_verify(runtime, state, wake, setup);
    {
      // The lock ends before `wake` is called, so a take_result that follows at once does not have
      // to wait for this task.
      std::lock_guard lock(state->mutex);
      state->result = std::move(outcome);
    }
    if (wake) wake();
  });
  return std::make_unique<UpdateJob>(std::move(state), std::move(task));
}

}  // namespace updates
