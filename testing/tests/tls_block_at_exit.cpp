// Ends with a thread alive whose thread-local block, of a library loaded with dlopen, starts 16
// bytes into a page and holds the only pointer to a heap allocation: the case that made the leak
// check at the exit of window tests die now and then ("Tracer caught signal 11 ... LeakSanitizer
// has encountered a fatal error"). The address sanitizer's __tls_get_addr hook takes a block that
// starts there for one laid out by glibc 2.19 and reads the 16 bytes before it (the allocator's
// own header) as the block's start and size; the check at exit then scans the thread's blocks from
// that wild start.
//
//   tls_block_at_exit <module>   0 once such a thread is placed (the exit's leak check does the
//                                rest), 2 when the module can't be loaded, 3 when no block came to
//                                lie there
#include <dlfcn.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using TlsBlock = void** (*)();

std::mutex lock;
std::condition_variable told;
bool answered = false;
bool placed = false;

// Whether this thread's block starts 16 bytes into a page; such a thread keeps running (holding an
// allocation only its block points to) until the process ends.
void reach_block(TlsBlock tls_block) {
  void** block = tls_block();
  const bool there = reinterpret_cast<std::uintptr_t>(block) % 4096 == 16;
  if (there) block[0] = std::malloc(64);
  {
    const std::lock_guard guard(lock);
    answered = true;
    placed = there;
  }
  told.notify_one();
  if (!there) return;
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

int main(int argc, char** argv) {
  void* module = argc == 2 ? dlopen(argv[1], RTLD_NOW) : nullptr;
  const auto tls_block = module ? reinterpret_cast<TlsBlock>(dlsym(module, "tls_block")) : nullptr;
  if (!tls_block) {
    std::fprintf(stderr, "tls_block_at_exit: can't load %s: %s\n", argc == 2 ? argv[1] : "(no module named)", dlerror());
    return 2;
  }
  // The blocks are small heap allocations laid one after another: one in every 4096 / 32 starts
  // 16 bytes into a page.
  for (int thread = 0; thread < 4096; ++thread) {
    std::thread reacher(reach_block, tls_block);
    std::unique_lock held(lock);
    told.wait(held, [] { return answered; });
    answered = false;
    if (placed) {
      reacher.detach();
      return 0;
    }
    held.unlock();
    reacher.join();
  }
  std::fprintf(stderr, "tls_block_at_exit: no thread's block started 16 bytes into a page\n");
  return 3;
}
