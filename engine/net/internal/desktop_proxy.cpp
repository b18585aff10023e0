#include "engine/net/internal/desktop_proxy.h"

#ifdef ZD_HAVE_LIBPROXY
#include "core/log.h"
#include "engine/net/internal/libproxy_api.h"
#endif

namespace net {

#ifdef ZD_HAVE_LIBPROXY

namespace {

// libproxy opened and its process-wide factory made, on first use; null when either failed (said
// once in the log).
struct DesktopProxyFactory {
  const LibproxyApi* api = nullptr;
  pxProxyFactory* factory = nullptr;
};

const DesktopProxyFactory& desktop_factory() {
  // Never freed: libproxy's modules may still be in use by another thread at exit.
  static const DesktopProxyFactory made = [] {
    DesktopProxyFactory out;
    const auto& api = libproxy_api();
    if (!api) {
      logging::get("zarodownload::engine")
          .warn("the desktop's proxy settings can't be read: {}", platform::display_library_error(api.error()));
      return out;
    }
    out.factory = api->factory_new();
    if (out.factory != nullptr) out.api = &*api;
    return out;
  }();
  return made;
}

}  // namespace

bool desktop_proxy_available() { return desktop_factory().api != nullptr; }

std::vector<std::string> desktop_proxies(const std::string& address) {
  std::vector<std::string> out;
  const auto& made = desktop_factory();
  if (made.api == nullptr) return out;
  char** answer = made.api->get_proxies(made.factory, address.c_str());
  if (answer == nullptr) return out;
  for (char** p = answer; *p != nullptr; ++p) out.emplace_back(*p);
  made.api->free_proxies(answer);
  return out;
}

#else

bool desktop_proxy_available() { return false; }
std::vector<std::string> desktop_proxies(const std::string&) { return {}; }

#endif

}  // namespace net
