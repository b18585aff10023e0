#pragma once
// Freed memory given back to the system, from whichever allocator the program runs on: the
// service's jemalloc (its arenas' unused pages purged) or the C library's (trimmed). For the
// moments a large piece of work let go of much at once (a long list loaded or saved), so the
// process does not keep that peak for as long as it runs. Any thread.
namespace platform {

void give_back_free_memory();

}  // namespace platform
