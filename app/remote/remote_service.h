#pragma once
// The application's side of the remote control: the service made when the data folder is known,
// its settings kept in step with the application's, and the answers to the requests of paired
// devices. UI thread unless noted.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/requests/requests.h"
#include "ipc/inbox.h"
#include "remote/remote_server.h"

namespace app {

// What the record keeps of the service: the service and the settings last handed to it.
struct RemoteLink {
  std::shared_ptr<remote::RemoteServer> service;
  remote::RemoteSettings applied;
};

// The extra host names: the override when one was set, else VORQ_REMOTE_HOSTS. Any thread.
[[nodiscard]] std::vector<std::string> remote_hosts();
// The first value set wins (the windowless --hosts option); later calls change nothing.
void set_remote_hosts_override(std::optional<std::string> hosts);
// VORQ_REMOTE_URL trimmed when it begins with "https://", else none. Any thread.
[[nodiscard]] std::optional<std::string> remote_url_env();
[[nodiscard]] remote::RemoteSettings remote_settings(const settings::Settings& settings);

// Makes the service in <data>/remote for `app`, fed through `inbox` (the sending end of the
// application's request queue and its wake-up), and applies the settings, which starts it when
// remote_on is set. Blocks for the first start (certificate files, binding); the windowless start
// calls it before its loop. None when there is no data folder or no runtime.
std::shared_ptr<remote::RemoteServer> start_remote_service(App& app, ipc::AppInbox inbox,
                                                           const std::optional<std::filesystem::path>& data_dir,
                                                           remote::ServiceLimits limits = {});

// Called by the logic step: when the remote settings changed since the last apply, applies them
// on the blocking pool (a restart never runs on the UI thread).
void follow_remote_settings(App& app);

// The answer to a request of a paired device, whatever the automation switch says.
// With `once_saved`, an answer that waits for the list's save is left there (see handle_request).
[[nodiscard]] std::string remote_answer(App& app, ipc::LaunchRequest request,
                                        std::optional<AnswerOnceSaved>* once_saved = nullptr);

}  // namespace app
