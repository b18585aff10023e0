#include "ui/window/internal/keep_drivers_mapped.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <set>
#include <string>
#include <vector>
#endif

namespace window::internal {

void keep_drivers_mapped() {
#if defined(__SANITIZE_ADDRESS__)
  static std::set<std::string> kept;
  std::vector<std::string> loaded;
  // The names first: the loader is not to be entered again from inside its own walk.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* names) {
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(names)->emplace_back(info->dlpi_name);
        return 0;
      },
      &loaded);
  for (const std::string& name : loaded) {
    // A library already loaded, opened once more and marked never to be unloaded; the handle is
    // never closed.
    if (kept.contains(name)) continue;
    if (dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) kept.insert(name);
  }
#endif
}

}  // namespace window::internal
