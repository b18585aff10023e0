/*
 * Starts, restarts and stops the HTTPS listeners to match the applied settings, and passes pairing
 * and device calls to the shared ServiceCore under their own locks. apply_settings() leads to
 * restart_locked(), which stops the old listeners, gets a certificate, binds a socket per address
 * and records the status that the getters return. With a blank listen setting, a watch coroutine
 * compares the adapters' addresses at intervals and restarts on a change. Functions ending in
 * _locked need server_mu held by the caller.
 */
#include "remote/remote_server.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/v6_only.hpp>

#include <algorithm>

#include "core/ascii.h"
#include "core/cancel_token.h"
#include "core/log.h"
#include "core/runtime.h"
#include "engine/net/adapters.h"
#include "remote/certs.h"
#include "remote/host_rules.h"
#include "remote/internal/listener.h"
#include "remote/internal/server_tls.h"
#include "remote/internal/service_core.h"
#include "remote/pairing.h"

namespace remote {

namespace {

const logging::Logger& server_log() {
  static const auto logger = logging::get("vorq_remote");
  return logger;
}

std::string endpoint_text(const asio::ip::tcp::endpoint& e) {
  const auto ip = e.address().to_string();
  return (e.address().is_v6() ? "[" + ip + "]" : ip) + ":" + std::to_string(e.port());
}

bool blank(std::string_view text) { return ascii::trim(text).empty(); }

}  // namespace

void ServiceCore::note_paired_address(const asio::ip::address& address) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(addresses_mu);
  auto& known = paired_addresses;
  // The address's own earlier entry goes too, so there are no duplicates and the new entry at the
  // back keeps the list sorted by last use. The front is then the right one to drop when 256 are
  // still fresh.
  std::erase_if(known, [&](const auto& entry) { return entry.first == address || now - entry.second > kPairedAddressTime; });
  if (known.size() >= kPairedAddresses) known.erase(known.begin());
  known.emplace_back(address, now);  // oldest first
}

bool ServiceCore::is_paired_address(const asio::ip::address& address) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(addresses_mu);
  // The age is tested again because expired entries stay in the list until the next
  // note_paired_address().
  return std::any_of(paired_addresses.begin(), paired_addresses.end(),
                     [&](const auto& entry) { return entry.first == address && now - entry.second <= kPairedAddressTime; });
}

// Gives none at once when there is no inbox or the queue refuses the request. The call can last
// longer than answer_limit: once the application has taken the request, the final wait() is given
// no limit.
std::optional<std::string> ServiceCore::ask_app(ipc::LaunchRequest request) {
  if (!inbox) return std::nullopt;
  auto [sender, receiver] = ipc::answer_slot();
  ipc::HandOff hand_off{.request = std::move(request), .answer = std::move(sender), .from_remote = true};
  if (!inbox->queue.send(std::move(hand_off))) return std::nullopt;
  if (inbox->wake) inbox->wake();
  auto answer = receiver.wait_for(answer_limit);
  if (answer) return answer;
  // The application drops a request it has not taken yet, so the client's 503 is true. One it took
  // before the limit passed is being carried out: its answer is the truth and is waited for.
  if (receiver.give_up()) return std::nullopt;
  return receiver.wait();
}

// Owned by shared_ptr so that the watch coroutine can hold a weak_ptr to it and notice when the
// service is gone.
struct RemoteServer::Impl : std::enable_shared_from_this<RemoteServer::Impl> {
  rt::Runtime* runtime = nullptr;
  std::shared_ptr<ServiceCore> core;
  ServiceLimits limits;

  // Under core->server_mu.
  RemoteSettings settings;
  // Makes the first apply_settings() run even when its settings equal the default ones.
  bool applied = false;
  ServerStatus status;
  std::vector<asio::ip::address> addresses;
  std::vector<std::shared_ptr<Listener>> listeners;
  std::vector<asio::ip::tcp::endpoint> endpoints;
  // Kept by stop_locked(), so it still names the last certificate loaded after the service is
  // switched off.
  std::optional<std::string> fingerprint;
  std::optional<rt::CancelToken> watch;

  // Cancels the watch without waiting for it; a check already running sees the cancelled token
  // once it gets server_mu.
  void stop_locked() {
    for (auto& l : listeners) l->stop();
    listeners.clear();
    endpoints.clear();
    if (watch) watch->cancel();
    watch.reset();
    addresses.clear();
  }

  void spawn_watch_locked() {
    rt::CancelToken token;
    watch = token;
    std::weak_ptr<Impl> weak = shared_from_this();
    // The runtime pointer and the period are copied out because the coroutine uses them while it
    // holds no Impl.
    auto* rtp = runtime;
    const auto period = limits.watch_period;
    asio::co_spawn(runtime->make_strand(), address_watch(weak, token, rtp, period), asio::detached);
  }

  // Static, so that no hidden this is used after a sleep during which Impl may have been
  // destroyed.
  static asio::awaitable<void> address_watch(std::weak_ptr<Impl> weak, rt::CancelToken token, rt::Runtime* rtp,
                                             std::chrono::milliseconds period) {
    for (;;) {
      if (!co_await rt::sleep_for(period, token)) co_return;
      auto impl = weak.lock();
      if (!impl) co_return;
      // The adapter list and any restart are blocking work: the pool, never a runtime worker.
      // Named first: g++ 12 destroys a lambda made inside a co_await expression twice.
      auto check = [impl, token] {
        // Listed before the lock is taken, so status() and the other getters do not wait for the
        // adapters.
        const auto ips = listen_ips("", net::list_adapters());
        std::lock_guard lock(impl->core->server_mu);
        // Tested under the lock: a stop or restart that came first has cancelled this token, and
        // this older check must not restart over it.
        if (token.is_cancelled()) return true;
        if (impl->settings.on && blank(impl->settings.listen) && ips != impl->addresses) {
          impl->watch.reset();  // this task: it ends here, the restart starts a fresh one
          impl->restart_locked();
          return true;
        }
        return false;
      };
      const bool done = co_await rt::run_blocking(*rtp, std::move(check));
      if (done) co_return;
    }
  }

  // Runs under server_mu from start to end. The old listeners stop before the new sockets bind,
  // since both may want the same port, and the generation rises even when the service is switched
  // off, so contexts of an earlier start carry an older number.
  void restart_locked() {
    stop_locked();
    ++core->generation;
    if (!settings.on) {
      status = ServerStatus{};
      return;
    }
    const auto ips = listen_ips(settings.listen, net::list_adapters());
    // Started before the check for no addresses, so a computer without a network begins to listen
    // once a later check finds an address.
    if (blank(settings.listen)) spawn_watch_locked();
    if (ips.empty()) {
      status = ServerStatus{.kind = ServerStatus::Kind::no_address, .addresses = {}, .port = 0, .message = {}};
      return;
    }
    // The certificate is asked to cover the names and addresses a client may connect by, so the
    // list follows the addresses chosen for this start.
    std::vector<std::string> names{"localhost"};
    const auto computer = computer_name();
    if (computer) names.push_back(*computer);
    for (const auto& ip : ips) names.push_back(ip.to_string());
    auto cert = load_or_make_certificate(core->folder, names);
    if (!cert) {
      server_log().warn("remote control: no certificate: {}", cert.error());
      status = ServerStatus{.kind = ServerStatus::Kind::failed, .addresses = {}, .port = 0, .message = cert.error()};
      return;
    }
    fingerprint = cert->fingerprint;

    std::optional<ServerStatus> failure;
    std::vector<asio::ip::tcp::acceptor> bound;
    // An address that fails is skipped and the others are still tried. Within one address, the
    // first error skips the remaining steps.
    for (const auto& ip : ips) {
      asio::ip::tcp::acceptor acceptor(runtime->io_context());
      const asio::ip::tcp::endpoint endpoint(ip, settings.port);
      asio::error_code ec;
      acceptor.open(endpoint.protocol(), ec);
      // Has to be set before bind. It keeps an IPv6 socket from also taking the IPv4 side of the
      // port, which an IPv4 socket of this loop may need.
      if (!ec && ip.is_v6()) acceptor.set_option(asio::ip::v6_only(true), ec);
      if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
      if (!ec) acceptor.bind(endpoint, ec);
      if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
      if (ec) {
        // A port in use replaces any earlier failure, while other errors are kept only if they
        // come first. An unreachable address followed by a taken port is thus reported as
        // port_in_use.
        if (ec == asio::error::address_in_use)
          failure = ServerStatus{.kind = ServerStatus::Kind::port_in_use, .addresses = {}, .port = settings.port, .message = {}};
        else if (!failure)
          failure = ServerStatus{.kind = ServerStatus::Kind::failed, .addresses = {}, .port = 0, .message = ec.message()};
        continue;
      }
      bound.push_back(std::move(acceptor));
    }
    FrontLimits front{.first_byte = limits.first_byte,
                      .handshake = limits.handshake,
                      .head = limits.head,
                      .request = limits.request,
                      .idle = limits.idle,
                      .connections = limits.connections,
                      .per_address = limits.per_address,
                      .heads = limits.heads,
                      .heads_per_address = limits.heads_per_address,
                      .slow_head = limits.slow_head,
                      .hand_over_places = limits.hand_over_places};
    for (auto& acceptor : bound) {
      asio::error_code ec;
      // Read back from the socket because with port 0 the system chooses the port, and the status
      // and URLs must show the real one.
      const auto local = acceptor.local_endpoint(ec);
      if (!ec) acceptor.non_blocking(true, ec);
      if (ec) continue;
      auto context = std::make_shared<ServeContext>(
          ServeContext{.core = core, .hosts = settings.hosts, .generation = core->generation, .computer = computer});
      listeners.push_back(Listener::start(*runtime, std::move(acceptor), std::move(context), cert->tls, front));
      endpoints.push_back(local);
    }
    server_log().info("remote control: listening on {}", endpoint_list_text(endpoints));
    // Recorded even when no socket could be bound, so the watch then waits for the addresses to
    // change. A return further up leaves the list empty, and the next check that finds an address
    // restarts.
    addresses = ips;
    // One bound socket is enough to count as listening: with two addresses and the port taken on
    // one, the status lists the other and the failure is not shown.
    if (!endpoints.empty()) {
      status = ServerStatus{.kind = ServerStatus::Kind::listening, .addresses = {}, .port = 0, .message = {}};
      for (const auto& e : endpoints) status.addresses.push_back(endpoint_text(e));
    } else if (failure) {
      status = *failure;
    } else {
      status = ServerStatus{.kind = ServerStatus::Kind::no_address, .addresses = {}, .port = 0, .message = {}};
    }
  }
};

std::shared_ptr<RemoteServer> RemoteServer::create(rt::Runtime& runtime, std::filesystem::path folder, ServiceLinks links,
                                                   ServiceLimits limits) {
  auto impl = std::make_shared<Impl>();
  impl->runtime = &runtime;
  impl->limits = limits;
  impl->core = std::make_shared<ServiceCore>();
  impl->core->folder = folder;
  impl->core->inbox = std::move(links.inbox);
  impl->core->texts = std::move(links.texts);
  impl->core->on_change = std::move(links.on_change);
  impl->core->answer_limit = limits.answer;
  impl->core->devices = load_devices(folder / "devices.json");
  // The constructor is private, which rules out make_shared here.
  return std::shared_ptr<RemoteServer>(new RemoteServer(std::move(impl)));
}

// A check on the pool may keep Impl alive beyond this point. It needs server_mu too, so it either
// restarts before this stop, which then ends the new listeners as well, or finds its token
// cancelled.
RemoteServer::~RemoteServer() {
  std::lock_guard lock(impl_->core->server_mu);
  impl_->stop_locked();
  ++impl_->core->generation;
}

void RemoteServer::apply_settings(const RemoteSettings& settings) {
  std::lock_guard lock(impl_->core->server_mu);
  // Equal settings do nothing, even after a start that failed; a restart closes the listeners, so
  // it is kept for real changes.
  if (impl_->applied && impl_->settings == settings) return;
  impl_->settings = settings;
  impl_->applied = true;
  impl_->restart_locked();
}

// Returns a copy, and waits while a restart holds the lock, so a half-finished start is not seen.
ServerStatus RemoteServer::status() const {
  std::lock_guard lock(impl_->core->server_mu);
  return impl_->status;
}

std::vector<std::string> RemoteServer::listen_addresses() const {
  std::lock_guard lock(impl_->core->server_mu);
  if (impl_->status.kind != ServerStatus::Kind::listening) return {};
  return address_urls(impl_->endpoints);
}

std::optional<std::string> RemoteServer::certificate_fingerprint() const {
  std::lock_guard lock(impl_->core->server_mu);
  return impl_->fingerprint;
}

std::uint64_t RemoteServer::generation() const { return impl_->core->current_generation(); }

std::vector<Device> RemoteServer::paired_devices() const {
  std::lock_guard lock(impl_->core->devices_mu);
  return impl_->core->devices.devices;
}

void RemoteServer::forget_device(std::string_view id) {
  std::lock_guard lock(impl_->core->devices_mu);
  // The qualified name is needed because the member function hides the free one. The file is
  // written only when a device was removed, and under the lock, so saves made here follow the
  // order of the changes.
  if (remote::forget_device(impl_->core->devices, id)) save_devices(impl_->core->devices);
}

std::string RemoteServer::new_pairing_code() {
  std::lock_guard lock(impl_->core->pairing_mu);
  // The time is taken with the lock held, so waiting for the lock does not shorten the new code's
  // life.
  return impl_->core->pairing.new_code(Steady::now());
}

void RemoteServer::cancel_pairing() {
  std::lock_guard lock(impl_->core->pairing_mu);
  impl_->core->pairing.clear();
}

PairingStatus RemoteServer::pairing_status() const {
  std::lock_guard lock(impl_->core->pairing_mu);
  return impl_->core->pairing.status(Steady::now());
}

}  // namespace remote
