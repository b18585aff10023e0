#pragma once
// Signing in to a debrid account while the account editor is open: through the browser (a code
// the user types on the service's page; Real-Debrid and AllDebrid) or with a pasted API key.
// Each sign-in runs on a worker thread of its own; the editor reads its state every frame.

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "debrid/service_hub.h"

namespace rt {
class Runtime;
}

namespace app_debrid {

struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Starting {
  bool operator==(const Starting&) const = default;
};
struct ShowCode {
  std::string code, url;
  std::chrono::steady_clock::time_point expires_at{};
  bool operator==(const ShowCode&) const = default;
};
struct Checking {
  bool operator==(const Checking&) const = default;
};
struct SignedIn {  // what the new account record keeps: `user`, `state`, `secret`
  std::string user, state, secret;
  bool operator==(const SignedIn&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};
using SignInState = std::variant<Idle, Starting, ShowCode, Checking, SignedIn, Failed>;

struct SignInSlot {
  std::mutex mu;
  SignInState state;  // Idle
};

// The services' hub for one sign-in, built on the sign-in's own runtime from the network
// settings; an error text when it can't be built.
using HubMaker = std::function<std::expected<std::shared_ptr<debrid::ServiceHub>, std::string>(rt::Runtime&)>;

struct SignInSetup {
  std::shared_ptr<SignInSlot> slot;
  std::shared_ptr<std::atomic<bool>> stop;  // true: a browser sign-in ends quietly
  debrid::ServiceKind service = debrid::ServiceKind::real_debrid;
  HubMaker make_hub;
  std::function<void()> repaint{};
  // Opens the service's page; only https pages of the service's own domain are passed to it.
  std::function<void(const std::string&)> open_page{};
};

// The setup's page opener: `open` (the system's default program) unless the process runs off
// screen or in the debrid lab (VORQ_DEBRID_LAB set, whatever its value, empty too; read at each
// sign-in). The code and page stay on show either way.
[[nodiscard]] std::function<void(const std::string&)> sign_in_page_opener(bool offscreen,
                                                                         std::function<void(const std::string&)> open);

// Both return at once; the state moves on in the slot.
void start_browser_sign_in(SignInSetup setup);
void start_token_sign_in(SignInSetup setup, std::string key);

void set_sign_in_state(SignInSlot& slot, SignInState state, const std::function<void()>& repaint);
[[nodiscard]] SignInState read_sign_in_state(SignInSlot& slot);

// The sign-ins run here; exposed for tests, which run them on their own thread.
void run_browser_sign_in(const SignInSetup& setup);
void run_token_sign_in(const SignInSetup& setup, const std::string& key);

}  // namespace app_debrid
