// POSIX file access and console output. Inputs are read as raw bytes:
// linemend decodes text mode itself, the same way on every system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform.h"

namespace linemend {

namespace {

bool file_status(FileHandle file, struct stat& info) { return fstat(static_cast<int>(file), &info) == 0; }

// Inode numbers are unique only within one device, so both must match.
bool same_identity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True means the stream took the bytes, perhaps only into its buffer; for stdout, flush_console()
// tells whether they went out.
bool write_stream(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace

void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);  // write() then fails with EPIPE
  std::signal(SIGXFSZ, SIG_IGN);  // write() then fails with EFBIG
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

FileHandle open_file_for_reading(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return no_file;
  struct stat info;
  // open() succeeds on a directory when only reading, so it is refused here, and the descriptor is
  // closed rather than leaked.
  if (!file_status(fd, info) || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return no_file;
  }
  return fd;
}

FileHandle create_file_for_writing(const std::string& path) {
  // An existing file is emptied at once, so any check that it is not also an input must come
  // earlier. The umask narrows 0666.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? no_file : fd;
}

std::ptrdiff_t read_file(FileHandle file, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = read(static_cast<int>(file), buffer, size);
    // A signal before any byte arrives means trying again. Otherwise 0 is the end of input, and a
    // count below `size` is no error.
    if (got >= 0 || errno != EINTR) return got < 0 ? -1 : got;
  }
}

bool write_file(FileHandle file, const char* data, std::size_t size) {
  // write() may take only part of the data, so the loop goes on from where it stopped. On false,
  // some bytes may already be written.
  while (size > 0) {
    ssize_t put = write(static_cast<int>(file), data, size);
    if (put < 0 && errno == EINTR) continue;
    // Taking 0 as failure keeps the loop from spinning without progress.
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool close_file(FileHandle file) { return ::close(static_cast<int>(file)) == 0; }

bool is_character_device(FileHandle file) {
  struct stat info;
  return file_status(file, info) && S_ISCHR(info.st_mode);
}

bool is_disk_file(FileHandle file) {
  struct stat info;
  return file_status(file, info) && S_ISREG(info.st_mode);
}

bool is_same_file(FileHandle file, const std::string& path) {
  struct stat open_info, path_info;
  // stat() follows symbolic links, so a link to the open file counts as the same file, as does
  // another hard link. A path that cannot be examined gives false.
  return file_status(file, open_info) && stat(path.c_str(), &path_info) == 0 &&
         same_identity(open_info, path_info);
}

bool is_same_file(FileHandle file, FileHandle other) {
  struct stat file_info, other_info;
  return file_status(file, file_info) && file_status(other, other_info) &&
         same_identity(file_info, other_info);
}

FileHandle standard_output() { return STDOUT_FILENO; }

bool write_console(std::string_view text) { return write_stream(stdout, text); }

bool write_console_error(std::string_view text) { return write_stream(stderr, text); }

// The stream's error flag stays set, so a write that failed earlier is reported even when this
// flush succeeds.
bool flush_console() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

}  // namespace linemend
