#pragma once
// What one download sends to its server: the extra request headers (Authorization, Referer,
// Cookie, Content-Type, in that order), a POST body, and the engine options taken from the
// settings (user agent, connections, proxy, DNS, adapter, file flags). Makes no request and never
// fails: a source that can't be used is left out. Pure; any thread.

#include <memory>
#include <optional>

#include "app/intake/net_choices.h"
#include "settings/settings.h"
#include "core/url.h"
#include "engine/download.h"
#include "ipc/launch_request.h"

namespace app {

// The application's shared parts a download's options carry.
struct RequestContext {
  const settings::Settings* settings = nullptr;
  net::AdapterChoice adapter{};  // the adapter choice the logic step saw last
  std::shared_ptr<limiter::Limiter> limiter{};
  std::shared_ptr<hosts::HostsTable> hosts{};
  std::shared_ptr<download::ConnectionBudget> budget{};
};

struct RequestSetup {
  download::DownloadOptions options;
  http::HeaderList headers;
};

// `login` (typed by the user or kept with the download) wins over a site login, which wins over
// the user and password written in an FTP address. `handoff` is the hand-off the address came
// with (an empty record when none).
[[nodiscard]] RequestSetup request_setup(const RequestContext& context, const url::Url& address,
                                         const std::optional<settings::Login>& login,
                                         const ipc::LaunchRequest& handoff);

// The Referer a page sends for a download under strict-origin-when-cross-origin: nothing for a
// referrer that is no http(s) address or for an https page and an http download; the referrer
// without credentials and fragment for the same origin; its origin and "/" otherwise.
[[nodiscard]] std::optional<std::string> referrer_for(std::string_view referrer, const url::Url& address);

// "Basic " and the Base64 of "user:password".
[[nodiscard]] std::string basic_authorization(const settings::Login& login);

}  // namespace app
