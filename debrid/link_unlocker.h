#pragma once
// The engine's unlock hook bound to one debrid account: each address the engine is about to fetch
// is unlocked through the account first.

#include <functional>
#include <memory>
#include <string>

#include "debrid/account_client.h"
#include "debrid/unlock_link.h"
#include "engine/download.h"

namespace debrid {

// The hook gives the unlocked address with the service's size and name; nothing when the service
// does not take the address's host; the service's refusal (DownloadError::Refused) when the
// unlock failed, Cancelled when it was cancelled. `failed` (when set) hears every outcome but an
// unlocked link first.
[[nodiscard]] std::shared_ptr<download::Unlocker> link_unlocker(std::shared_ptr<AccountClient> account,
                                                                UnlockReport report, rt::CancelToken cancel,
                                                                std::function<void(const UnlockOutcome&)> failed = {});

}  // namespace debrid
