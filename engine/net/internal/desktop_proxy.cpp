#include "engine/net/internal/desktop_proxy.h"

#ifdef ZD_HAVE_LIBPROXY
#include <proxy.h>

#include <mutex>
#endif

namespace net {

#ifdef ZD_HAVE_LIBPROXY

namespace {

pxProxyFactory* factory() {
  // Never freed: libproxy's modules may still be in use by another thread at exit.
  static pxProxyFactory* const made = px_proxy_factory_new();
  return made;
}

}  // namespace

bool desktop_proxy_available() { return true; }

std::vector<std::string> desktop_proxies(const std::string& address) {
  std::vector<std::string> out;
  pxProxyFactory* f = factory();
  if (f == nullptr) return out;
  char** answer = px_proxy_factory_get_proxies(f, address.c_str());
  if (answer == nullptr) return out;
  for (char** p = answer; *p != nullptr; ++p) out.emplace_back(*p);
  px_proxy_factory_free_proxies(answer);
  return out;
}

#else

bool desktop_proxy_available() { return false; }
std::vector<std::string> desktop_proxies(const std::string&) { return {}; }

#endif

}  // namespace net
