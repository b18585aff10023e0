#include "platform/free_memory.h"

#include <malloc.h>

#include <cstddef>

// jemalloc's control call: there when the program was linked with it (the service), null in the
// programs on the C library's allocator.
extern "C" int mallctl(const char* name, void* old_value, std::size_t* old_size, void* new_value,
                       std::size_t new_size) __attribute__((weak));

namespace platform {

void give_back_free_memory() {
  if (mallctl != nullptr) {
    // Every arena at once ("arena.<MALLCTL_ARENAS_ALL>.purge").
    (void)mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
    return;
  }
  ::malloc_trim(0);
}

}  // namespace platform
