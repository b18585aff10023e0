// A library with a thread-local block of its own. Loaded with dlopen, its block is reached through
// __tls_get_addr and made, for each thread that first reaches it, on the heap (as are the blocks of
// Mesa's and LLVM's libraries a window loads).
extern "C" void** tls_block() {
  static thread_local void* block[2];
  return block;
}
