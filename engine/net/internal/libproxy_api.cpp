/*
 * Opens libproxy's shared library and looks up three functions by name, handing them out as typed
 * pointers. The process-wide accessor runs the loader once and shares that result, so a failed
 * load is not tried again.
 */
#include "engine/net/internal/libproxy_api.h"

#ifndef ZD_LIBPROXY_SONAME
#error "ZD_LIBPROXY_SONAME names libproxy's shared library (set by the build)"
#endif

namespace net {

std::expected<LibproxyApi, platform::LibraryError> load_libproxy_api(const std::string& soname) {
  auto opened = platform::SharedLibrary::open(soname);
  if (!opened) return std::unexpected(std::move(opened.error()));
  LibproxyApi api;
  // Stored before the first lookup, so each copy of the returned struct shares ownership of the
  // library and its pointers outlive this function.
  api.library = std::make_shared<const platform::SharedLibrary>(std::move(*opened));
  auto factory_new = api.library->function<decltype(api.factory_new)>("px_proxy_factory_new");
  if (!factory_new) return std::unexpected(std::move(factory_new.error()));
  auto get_proxies = api.library->function<decltype(api.get_proxies)>("px_proxy_factory_get_proxies");
  if (!get_proxies) return std::unexpected(std::move(get_proxies.error()));
  auto free_proxies = api.library->function<decltype(api.free_proxies)>("px_proxy_factory_free_proxies");
  if (!free_proxies) return std::unexpected(std::move(free_proxies.error()));
  // Assigned only after all three lookups succeed, so a caller never gets a half-filled table.
  api.factory_new = *factory_new;
  api.get_proxies = *get_proxies;
  api.free_proxies = *free_proxies;
  return api;
}

const std::expected<LibproxyApi, platform::LibraryError>& libproxy_api() {
  // Never destroyed: libproxy's modules may still be in use by another thread at exit.
  static const auto* const loaded =
      new std::expected<LibproxyApi, platform::LibraryError>(load_libproxy_api(ZD_LIBPROXY_SONAME));
  return *loaded;
}

}  // namespace net
