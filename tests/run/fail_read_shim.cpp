// Preloaded into linemend by the fault tests to make a read fail part-way
// through an input: read() on the file whose path ends in $FAIL_READ_PATH
// succeeds $FAIL_READ_AFTER times, then fails with EIO; or, with
// $FAIL_READ_AT_BYTE, yields the file's bytes up to that one, then fails,
// each time the file is opened (a bad sector of the disk). With $FAIL_FSYNC set,
// every fsync() of a file (not of a folder) fails with EIO, as on a disk
// that has lost the written pages. With
// $FSYNC_LOG set, the path of every folder fsync()ed is appended to that
// file, a line each. With $CHANGE_ON_OPEN set, the file opened by a path
// that ends so gets a line added at its end just before it is opened the
// second time, as an editor saving it between two reads would.
// It defines open() itself, which the checked open() of _FORTIFY_SOURCE
// would wrap.
#undef _FORTIFY_SOURCE
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* at_byte = std::getenv("FAIL_READ_AT_BYTE");
long long bytes_left = at_byte ? std::atoll(at_byte) : 0;  // of the failing file, since it was last opened

// Whether `fd` is open on the file whose path ends in $FAIL_READ_PATH.
bool is_failing(int fd) {
  static const char* failing_path = std::getenv("FAIL_READ_PATH");
  if (failing_path == nullptr || fd <= 2) return false;
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, target, sizeof target - 1);
  std::size_t suffix = std::strlen(failing_path);
  return length >= static_cast<ssize_t>(suffix) && std::memcmp(target + length - suffix, failing_path, suffix) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read real_read = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  static long reads_left = std::getenv("FAIL_READ_AFTER") ? std::atol(std::getenv("FAIL_READ_AFTER")) : 0;
  if (is_failing(fd)) {
    if (at_byte != nullptr) {
      if (bytes_left <= 0) {
        errno = EIO;
        return -1;
      }
      if (static_cast<long long>(size) > bytes_left) size = static_cast<size_t>(bytes_left);
      ssize_t got = real_read(fd, buffer, size);
      if (got > 0) bytes_left -= got;
      return got;
    }
    if (reads_left-- <= 0) {
      errno = EIO;
      return -1;
    }
  }
  return real_read(fd, buffer, size);
}

extern "C" int fsync(int fd) {
  using Sync = int (*)(int);
  static const Sync real_fsync = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
  struct stat info;
  bool stated = fstat(fd, &info) == 0;
  if (std::getenv("FAIL_FSYNC") != nullptr && stated && S_ISREG(info.st_mode)) {
    errno = EIO;
    return -1;
  }
  if (const char* log = std::getenv("FSYNC_LOG"); log != nullptr && stated && S_ISDIR(info.st_mode)) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0) {
      target[length] = '\n';
      int out = open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
      if (out >= 0) {
        if (write(out, target, static_cast<size_t>(length) + 1) < 0) std::abort();
        close(out);
      }
    }
  }
  return real_fsync(fd);
}

extern "C" int open(const char* path, int flags, ...) {
  using Open = int (*)(const char*, int, ...);
  static const Open real_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  static int opens = 0;
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  const char* changing = std::getenv("CHANGE_ON_OPEN");
  std::size_t length = std::strlen(path), suffix = changing != nullptr ? std::strlen(changing) : 0;
  if (changing != nullptr && length >= suffix && std::strcmp(path + length - suffix, changing) == 0 &&
      ++opens == 2) {
    int out = real_open(path, O_WRONLY | O_APPEND);
    if (out >= 0) {
      static const char added[] = "\nan added text\n";
      if (write(out, added, sizeof added - 1) < 0) std::abort();
      close(out);
    }
  }
  int fd = real_open(path, flags, mode);
  if (fd >= 0 && at_byte != nullptr && is_failing(fd)) bytes_left = std::atoll(at_byte);
  return fd;
}
