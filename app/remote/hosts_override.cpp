/*
 * Keeps the first text it is given behind a mutex and turns it into host names anew on every call.
 */
#include "app/remote/hosts_override.h"

#include "platform/remote_hosts.h"

namespace app {

void HostsOverride::set(std::optional<std::string> hosts) {
  if (!hosts) return;
  std::lock_guard lock(mu_);
  if (!value_) value_ = std::move(hosts);
}

std::vector<std::string> HostsOverride::hosts(const char* env) const {
  {
    std::lock_guard lock(mu_);
    // Whether a value was set decides, not its text: an override set to an empty text still keeps
    // `env` out.
    if (value_) return platform::remote_host_names(*value_);
  }
  return env ? platform::remote_host_names(env) : std::vector<std::string>{};
}

}  // namespace app
