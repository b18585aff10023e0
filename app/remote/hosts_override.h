#pragma once
// The extra host names of the remote-control service: a text that can be set once (the windowless
// --hosts option) and, when none was set, VORQ_REMOTE_HOSTS. Any thread.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace app {

class HostsOverride {
 public:
  // The first value set wins, even an empty one; later calls and calls without a value change nothing.
  void set(std::optional<std::string> hosts);
  // The names of the override when one was set, else of `env` (none: no names).
  [[nodiscard]] std::vector<std::string> hosts(const char* env) const;

 private:
  mutable std::mutex mu_;
  std::optional<std::string> value_;
};

}  // namespace app
