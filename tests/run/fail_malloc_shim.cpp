// Preloaded into linemend by a fault test to make memory run out at a chosen
// allocation: with $FAIL_MALLOC_AFTER set, malloc() succeeds that many times
// from the program's start on, then fails with ENOMEM. A library of its own:
// it would take malloc() from the sanitizers' allocator too.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

// malloc() through glibc's own, counted from the start.
extern "C" void* __libc_malloc(std::size_t size);
static bool counting_mallocs = false;
static long mallocs_left = 0;

__attribute__((constructor)) static void start_counting() {
  if (const char* after = std::getenv("FAIL_MALLOC_AFTER")) {
    mallocs_left = std::atol(after);
    counting_mallocs = true;
  }
}

extern "C" void* malloc(std::size_t size) {
  if (counting_mallocs && mallocs_left-- <= 0) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
