#include "debrid/link_unlocker.h"

#include "debrid/engine_fault.h"

namespace debrid {

std::shared_ptr<download::Unlocker> link_unlocker(std::shared_ptr<AccountClient> account, UnlockReport report,
                                                  rt::CancelToken cancel,
                                                  std::function<void(const UnlockOutcome&)> failed) {
  return std::make_shared<download::Unlocker>(
      [account = std::move(account), report = std::move(report), cancel = std::move(cancel),
       failed = std::move(failed)](url::Url address) -> asio::awaitable<download::Result<std::optional<download::UnlockInfo>>> {
        UnlockOutcome outcome = co_await unlock_link(*account, address.href(), report, cancel);
        if (auto* link = std::get_if<UnlockedLink>(&outcome)) {
          co_return download::UnlockInfo{.address = std::move(link->address), .size = link->size, .file_name = link->name};
        }
        if (failed) failed(outcome);
        if (const auto* error = std::get_if<DebridError>(&outcome)) {
          co_return std::unexpected(refused_by(service_display_name(account->service()), error->as_kind()));
        }
        if (std::holds_alternative<Cancelled>(outcome)) co_return std::unexpected(download::DownloadError::Cancelled{});
        co_return std::nullopt;
      });
}

}  // namespace debrid
