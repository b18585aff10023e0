#pragma once
// Watching the network adapter the user tied downloads to: a "netwatch" thread looks at it once a
// second (sooner when rtnetlink reports a change of links or addresses), publishes its state in a shared record, logs each change and asks the window to repaint,
// so the per-frame logic stops or restarts the downloads bound to it.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/net/adapters.h"

namespace netwatch {

// The setting's adapter: none for an empty or blank text (without listing adapters), the
// connected adapter, or only its name. Blocking (lists adapters); any thread.
[[nodiscard]] net::AdapterChoice adapter_state(std::string_view setting);
// "any", "{label} Some({ipv4})|None Some({ipv6})|None", or "{name} down".
[[nodiscard]] std::string describe(const net::AdapterChoice& state);
[[nodiscard]] bool same_state(const net::AdapterChoice& a, const net::AdapterChoice& b);

class NetWatch {
 public:
  using Lister = std::function<net::AdapterChoice(std::string_view setting)>;
  // `lister` stands in for adapter_state in tests.
  explicit NetWatch(Lister lister = adapter_state);

  // The state of the chosen adapter, read every frame on the UI thread. A new name is looked at
  // at once; the first call starts the watcher thread (living until the process ends), and the
  // first repaint handle given is kept.
  net::AdapterChoice current(std::string_view adapter_name, std::function<void()> repaint);
  // One look of the watcher: the state of the name, stored (logged, repaint asked) when it changed
  // and the name is still the chosen one. The thread calls it once a second.
  void poll_once();

 private:
  struct Shared {
    std::mutex mutex;
    std::string adapter_name;
    net::AdapterChoice state;
    std::function<void()> repaint;
    bool started = false;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  Lister lister_;
};

}  // namespace netwatch
