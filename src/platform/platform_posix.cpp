// POSIX file access and console output. Inputs are read as raw bytes:
// linemend decodes text mode itself, the same way on every system.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace linemend {

const SystemError error_is_a_directory = EISDIR;
const SystemError error_not_a_regular_file = -2;  // no errno says it
const SystemError error_file_exists = EEXIST;
const SystemError error_out_of_memory = ENOMEM;

namespace {

bool file_status(FileHandle file, struct stat& info) { return fstat(static_cast<int>(file), &info) == 0; }

bool same_identity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool write_stream(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// The new file an interrupt removes: set while it is being written, cleared
// once it has been renamed into place or removed. The signals that end a run
// are blocked while it changes, so that the handler sees it whole.
char interrupt_removes[PATH_MAX];
volatile std::sig_atomic_t interrupt_removes_set = 0;
// Every signal whose default ends the process and that a program may catch,
// but those of a fault in the program itself (SIGSEGV and its kin) and
// SIGPIPE and SIGXFSZ, which are ignored: writes then fail.
const int ending_signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGXCPU,
                              SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM, SIGPROF};

// Removes the new file, then ends the run by the same signal, as if no
// handler had been there (SA_RESETHAND put the default back).
void on_ending_signal(int signal_number) {
  if (interrupt_removes_set) unlink(interrupt_removes);
  raise(signal_number);  // delivered as the handler returns
}

// Blocks the ending signals for the life of the object.
struct EndingSignalsBlocked {
  EndingSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ending_signals) sigaddset(&set, signal_number);
    sigprocmask(SIG_BLOCK, &set, &previous);
  }
  ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
  sigset_t previous;
};

// Installs the handler for each ending signal, except one the run was
// started with ignored (a background job): that stays ignored.
void handle_ending_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number : ending_signals) {
    struct sigaction now, handler = {};
    if (sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    handler.sa_handler = on_ending_signal;
    handler.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&handler.sa_mask);
    sigaction(signal_number, &handler, nullptr);
  }
}

}  // namespace

std::string error_text(SystemError error) {
  return error == error_not_a_regular_file ? "Not a regular file" : std::strerror(error);
}

void protect_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Read-only, so that writes to a standard output or error that was
    // closed still fail, as they would have.
    int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      ::close(null);
    }
  }
}

void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);  // write() then fails with EPIPE
  std::signal(SIGXFSZ, SIG_IGN);  // write() then fails with EFBIG
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool is_system_help_option(std::string_view) { return false; }

char* allocate_read_buffer(std::size_t size) {
  void* memory = nullptr;
  return posix_memalign(&memory, 64, size) == 0 ? static_cast<char*>(memory) : nullptr;
}

SystemError open_file_for_reading(const std::string& path, FileHandle& file) {
  file = no_file;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  if (!file_status(fd, info)) {
    SystemError error = errno;
    ::close(fd);
    return error;
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return error_is_a_directory;
  }
  file = fd;
  return no_error;
}

SystemError read_file(FileHandle file, char* buffer, std::size_t size, std::size_t& got) {
  for (;;) {
    ssize_t read_now = read(static_cast<int>(file), buffer, size);
    if (read_now >= 0) {
      got = static_cast<std::size_t>(read_now);
      return no_error;
    }
    if (errno != EINTR) return errno;
  }
}

SystemError write_file(FileHandle file, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = write(static_cast<int>(file), data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return no_error;
}

SystemError close_file(FileHandle file) { return ::close(static_cast<int>(file)) == 0 ? no_error : errno; }

bool is_character_device(FileHandle file) {
  struct stat info;
  return file_status(file, info) && S_ISCHR(info.st_mode);
}

bool is_disk_file(FileHandle file) {
  struct stat info;
  return file_status(file, info) && S_ISREG(info.st_mode);
}

bool is_named_file(FileHandle file) {
  struct stat info;
  return file_status(file, info) && (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode));
}

bool is_same_file(FileHandle file, const std::string& path) {
  struct stat open_info, path_info;
  return file_status(file, open_info) && stat(path.c_str(), &path_info) == 0 &&
         same_identity(open_info, path_info);
}

bool is_same_file(FileHandle file, FileHandle other) {
  struct stat file_info, other_info;
  return file_status(file, file_info) && file_status(other, other_info) &&
         same_identity(file_info, other_info);
}

namespace {

// The folder part of `path`: "." for a name alone.
std::string folder_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether `path` is an entry of a process's open files: its folder is
// /proc/PID/fd or /proc/PID/task/TID/fd (which /dev/fd leads to).
bool is_descriptor_entry(const std::string& path) {
  char folder[PATH_MAX];
  if (realpath(folder_of(path).c_str(), folder) == nullptr) return false;
  std::string_view at(folder);
  return at.starts_with("/proc/") && at.ends_with("/fd");
}

bool is_device(const struct stat& info) { return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode); }

}  // namespace

SystemError check_replaceable(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? no_error : errno;
  if (S_ISDIR(info.st_mode)) return error_is_a_directory;
  if (is_device(info) || is_descriptor_entry(path)) return error_not_a_regular_file;
  // A link is replaced as an entry of the folder, unless it leads, link by
  // link, to a device or a process's open file.
  std::string at = path;
  struct stat step = info;
  for (int links = 0; S_ISLNK(step.st_mode) && links < 40; ++links) {
    char target[PATH_MAX];
    ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
    if (length < 0) break;
    std::string next(target, static_cast<std::size_t>(length));
    at = next.starts_with('/') ? next : folder_of(at) + "/" + next;
    if (is_descriptor_entry(at)) return error_not_a_regular_file;
    if (lstat(at.c_str(), &step) != 0) break;  // a link to nothing
    if (is_device(step)) return error_not_a_regular_file;
  }
  // A rename would replace a read-only file too; the user said it was not
  // to be written, by its mode bits, which bind root as well. A FIFO is
  // replaced as an entry of the folder.
  if (S_ISREG(info.st_mode)) {
    if ((info.st_mode & 0222) == 0) return EACCES;
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  }
  return no_error;
}

SystemError create_new_file(const std::string& path, const std::string& model, FileHandle& file) {
  file = no_file;
  if (path.size() >= sizeof interrupt_removes) return ENAMETOOLONG;
  handle_ending_signals();
  EndingSignalsBlocked blocked;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  // The file it replaces keeps its owner and group where root can give them
  // (setuid and setgid bits are not kept), and its permission bits.
  struct stat info;
  if (lstat(model.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    if (geteuid() == 0 && fchown(fd, info.st_uid, info.st_gid) != 0) {
      // A file system that will not have it leaves the new file root's.
    }
    if (fchmod(fd, info.st_mode & 0777) != 0) {
      SystemError error = errno;
      ::close(fd);
      unlink(path.c_str());
      return error;
    }
  }
  std::memcpy(interrupt_removes, path.c_str(), path.size() + 1);
  interrupt_removes_set = 1;
  file = fd;
  return no_error;
}

SystemError sync_file(FileHandle file) {
  while (fsync(static_cast<int>(file)) != 0)
    if (errno != EINTR) return errno;
  return no_error;
}

SystemError commit_file(const std::string& from, const std::string& to) {
  {
    EndingSignalsBlocked blocked;
    if (rename(from.c_str(), to.c_str()) != 0) return errno;
    interrupt_removes_set = 0;
  }
  // The folder's new entry, on the disk too; some file systems refuse.
  int fd = ::open(folder_of(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    sync_file(fd);
    ::close(fd);
  }
  return no_error;
}

bool is_path_separator(char c) { return c == '/'; }

void remove_file(const std::string& path) {
  EndingSignalsBlocked blocked;
  unlink(path.c_str());
  interrupt_removes_set = 0;
}

void remove_new_file() {
  EndingSignalsBlocked blocked;
  if (interrupt_removes_set) unlink(interrupt_removes);
  interrupt_removes_set = 0;
}

std::string full_path(const std::string& name) {
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return name;
  return std::string(folder) + "/" + name;
}

FileHandle standard_output() { return STDOUT_FILENO; }

FileHandle standard_error() { return STDERR_FILENO; }

bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

// The error of the last write or flush of standard output that failed.
SystemError output_error = no_error;

bool output_written(bool written) {
  if (!written) output_error = errno != 0 ? errno : EIO;
  return written;
}

bool write_console(std::string_view text) { return output_written(write_stream(stdout, text)); }

bool write_console_error(std::string_view text) {
  return write_stream(stderr, text) && std::fflush(stderr) == 0;
}

void write_console_error_now(const char* text) {
  for (std::size_t size = std::strlen(text); size > 0;) {
    ssize_t put = write(STDERR_FILENO, text, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    text += put;
    size -= static_cast<std::size_t>(put);
  }
}

bool flush_console() { return output_written(std::fflush(stdout) == 0 && !std::ferror(stdout)); }

SystemError console_output_error() { return output_error; }

ConsoleFacts console_facts() { return ConsoleFacts(); }  // no console of its own to keep open

bool wait_for_enter() { return false; }

}  // namespace linemend
