/*
 * Ties the remote-control server to the App: starts it, passes changed settings on to it and
 * answers its requests. The link kept in the App holds the server and the settings last passed to
 * it, and until start_remote_service has made that link, follow_remote_settings does nothing.
 */
#include "app/remote/remote_service.h"

#include <asio/post.hpp>

#include <cstdlib>

#include "app/intake/remote_add.h"
#include "app/options/remote_choice.h"
#include "app/remote/hosts_override.h"
#include "app/remote/phone_texts.h"
#include "app/requests/requests.h"
#include "core/ascii.h"
#include "core/runtime.h"

namespace app {

namespace {

HostsOverride g_hosts;

}  // namespace

std::vector<std::string> remote_hosts() { return g_hosts.hosts(std::getenv("VORQ_REMOTE_HOSTS")); }

void set_remote_hosts_override(std::optional<std::string> hosts) { g_hosts.set(std::move(hosts)); }

std::optional<std::string> remote_url_env() {
  const char* env = std::getenv("VORQ_REMOTE_URL");
  if (env == nullptr) return std::nullopt;
  const auto value = ascii::trim(env);
  if (!value.starts_with("https://")) return std::nullopt;
  return std::string(value);
}

remote::RemoteSettings remote_settings(const settings::Settings& settings) {
  return remote::RemoteSettings{
      .listen = settings.remote_listen, .hosts = remote_hosts(), .port = settings.remote_port, .on = settings.remote_on};
}

std::shared_ptr<remote::RemoteServer> start_remote_service(App& app, ipc::AppInbox inbox,
                                                           const std::optional<std::filesystem::path>& data_dir,
                                                           remote::ServiceLimits limits) {
  // Without a data folder or a runtime no link is made, and the App goes on without the service.
  if (!data_dir || app.runtime == nullptr) return nullptr;
  // Copied before `inbox` is moved away on the next line, as the change callback needs it as well.
  auto wake = inbox.wake;
  remote::ServiceLinks links{.inbox = std::move(inbox), .texts = phone_page_texts, .on_change = wake};
  auto service = remote::RemoteServer::create(*app.runtime, *data_dir / "remote", std::move(links), limits);
  const auto wanted = remote_settings(app.settings);
  service->apply_settings(wanted);
  // The settings just applied are noted in the link, so the first follow_remote_settings does not
  // apply the same ones again.
  app.remote = std::make_shared<RemoteLink>(RemoteLink{.service = service, .applied = wanted});
  return service;
}

void follow_remote_settings(App& app) {
  if (!app.remote || app.runtime == nullptr) return;
  auto wanted = followed_remote_settings(app);
  if (app.remote->applied == wanted) return;
  // Noted before the posted work has run, so calls made meanwhile don't post it again. The task
  // holds its own reference to the service and its own settings, and so does not depend on the
  // App.
  app.remote->applied = wanted;
  // The restart reads adapters, certificate files and binds: the blocking pool, not this thread.
  asio::post(app.runtime->blocking_executor(),
             [service = app.remote->service, wanted = std::move(wanted)] { service->apply_settings(wanted); });
}

std::string remote_answer(App& app, ipc::LaunchRequest request, std::optional<AnswerOnceSaved>* once_saved) {
  // While Options is open the service runs with the window's preview ("Pair a device" applies it
  // before OK): a device paired from there is answered at once, not only after OK.
  if (!followed_remote_settings(app).on) return R"({"error":"the remote control is off","code":"remote-off"})";
  // A request with an address or a torrent is always an addition and does not reach
  // handle_request.
  if (request.url || request.torrent) return remote_add_text(remote_add(app, std::move(request)));
  // A request that yields no answer text is answered with an empty JSON object.
  return handle_request(app, std::move(request), true, true, once_saved).value_or("{}");
}

}  // namespace app
