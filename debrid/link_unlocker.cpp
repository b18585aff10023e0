/*
 * Wraps unlock_link in a callable for the engine and translates each UnlockOutcome into the
 * engine's result type.
 */
#include "debrid/link_unlocker.h"

#include "debrid/engine_fault.h"

namespace debrid {

std::shared_ptr<download::Unlocker> link_unlocker(std::shared_ptr<AccountClient> account, UnlockReport report,
                                                  rt::CancelToken cancel,
                                                  std::function<void(const UnlockOutcome&)> failed) {
  // The closure owns the account, report, token and callback. Its coroutine reads them again after
  // the await, so the Unlocker must stay alive until a running call has ended.
  return std::make_shared<download::Unlocker>(
      [account = std::move(account), report = std::move(report), cancel = std::move(cancel),
       failed = std::move(failed)](url::Url address) -> asio::awaitable<download::Result<std::optional<download::UnlockInfo>>> {
        using Answer = download::Result<std::optional<download::UnlockInfo>>;
        UnlockOutcome outcome = co_await unlock_link(*account, address.href(), report, cancel);
        // An outcome that matches none of the branches below leaves this as it is: an empty
        // optional, which is a result and not an error.
        Answer answer{std::nullopt};
        if (auto* link = std::get_if<UnlockedLink>(&outcome)) {
          download::UnlockInfo info;
          info.address = std::move(link->address);
          info.size = link->size;
          info.file_name = link->name;
          answer = Answer(std::move(info));
        } else {
          // Runs before the outcome is translated, on the engine's own task, so a slow callback
          // delays the answer.
          if (failed) failed(outcome);
          if (const auto* error = std::get_if<DebridError>(&outcome)) {
            // An error without a kind is refused as Other with the text for an unsupported host.
            const DebridErrorKind kind = error->as_kind();
            download::DownloadError refused = refused_by(service_display_name(account->service()), kind);
            answer = std::unexpected(std::move(refused));
          } else if (std::holds_alternative<Cancelled>(outcome)) {
            answer = std::unexpected(download::DownloadError(download::DownloadError::Cancelled{}));
          }
        }
        co_return answer;
      });
}

}  // namespace debrid
