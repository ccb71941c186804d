/*
 * Gives tests scratch folders, file contents and repeatable random bytes, and runs programs as
 * child processes whose output, status and peak memory it collects. The runner forks: the child
 * arranges its descriptors, signals and limits and then execs, while the parent alternates between
 * draining the pipes and checking on the child. The FIFO writer feeds a reader from its own
 * thread, so a test can run the reading program meanwhile. Broken test setup mostly aborts the
 * process rather than being reported to the caller.
 */
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "linemend-test-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so afterwards `pattern` holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  root = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

std::string TempDir::path(const std::string& name) const { return root + "/" + name; }

std::string random_bytes(std::mt19937& random, std::size_t size, const std::string& alphabet) {
  std::string bytes(size, '\0');
  for (char& c : bytes)
    c = alphabet.empty() ? static_cast<char>(random() & 0xff) : alphabet[random() % alphabet.size()];
  return bytes;
}

// The NUL is added as a char because one inside the literal would end the conversion to
// std::string. CR and LF are listed twice, so each is drawn 2 times in 13.
const std::string line_end_alphabet = std::string("\r\n\r\n/!x \t") + '\0' + "\xff\xef\x0e";

std::string test_name(const std::string& text) {
  std::string name;
  // The unsigned char matters: isalnum is undefined for negative values. Different texts can give
  // the same name, as "a-b" and "a b" both give "a_b".
  for (unsigned char c : text) name += std::isalnum(c) ? static_cast<char>(c) : '_';
  return name;
}

void write_test_file(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out a write error that the stream's destructor would swallow.
  if (!file.flush()) {
    std::perror(path.c_str());
    std::abort();
  }
}

std::string read_test_file(const std::string& path) {
  if (std::filesystem::is_directory(path)) return "<folder>";
  std::ifstream file(path, std::ios::binary);
  if (!file) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

RunResult run_command(const std::vector<std::string>& command, const std::string& cwd,
                      const RunOptions& options) {
  const std::string& stdout_path = options.stdout_path;
  int out_pipe[2], err_pipe[2], gone_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(gone_pipe) != 0) std::abort();
  close(gone_pipe[0]);  // no reader, from the start
  pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    auto open_redirect = [](const std::string& path, Redirect redirect) {
      // Neither O_CREAT nor O_TRUNC is given, so the file must exist beforehand; otherwise the
      // child exits with 125.
      int flags = redirect == Redirect::append       ? O_WRONLY | O_APPEND
                  : redirect == Redirect::read_write ? O_RDWR
                                                     : O_WRONLY;
      return open(path.c_str(), flags);
    };
    int in = open("/dev/null", O_RDONLY);
    int out = options.stdout_reader_gone ? gone_pipe[1]
              : stdout_path.empty()      ? out_pipe[1]
                                         : open_redirect(stdout_path, options.stdout_redirect);
    int err = options.stderr_path.empty() ? err_pipe[1]
                                          : open_redirect(options.stderr_path, options.stderr_redirect);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    // Sharing `out` means sharing its file offset, so the two streams don't overwrite each other
    // in a file.
    dup2(options.stderr_to_stdout ? out : err, 2);
    if (options.close_stdin) close(0);
    if (options.close_stdout) close(1);
    if (options.close_stderr) close(2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);  // nothing of the test's own, pipes included
    if (options.umask >= 0) umask(static_cast<mode_t>(options.umask));
    // putenv keeps the pointer itself; the strings in `options` last until the exec.
    for (const std::string& setting : options.environment) putenv(const_cast<char*>(setting.c_str()));
    // This process may ignore some; a shell does not, unless told to.
    for (int signal_number : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      std::signal(signal_number, SIG_DFL);
    // Comes after the reset to defaults so that it wins; ignored signals stay ignored across exec.
    for (int signal_number : options.ignored_signals) std::signal(signal_number, SIG_IGN);
    if (options.file_size_limit > 0) {
      rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                   static_cast<rlim_t>(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (options.memory_limit > 0) {
      rlimit limit{static_cast<rlim_t>(options.memory_limit), static_cast<rlim_t>(options.memory_limit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent held a write end, its reads would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(gone_pipe[1]);
  RunResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int wait_status = 0;
  rusage usage{};
  bool exited = false, killed = false;
  auto started = std::chrono::steady_clock::now();
  // Reads both pipes until they close, or until the child has exited and they
  // are drained: a process the child started (a wineserver) may hold them open.
  for (;;) {
    // The 50 ms timeout lets a silent child still be checked for exit and for its kill time.
    // Entries with fd -1 are skipped by poll.
    int ready = poll(fds, 2, 50);
    if (ready < 0 && errno != EINTR) std::abort();
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[65536];
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
    // `exited` was set in an earlier round, so an empty poll now means nothing the child wrote is
    // left.
    if ((fds[0].fd < 0 && fds[1].fd < 0) || (exited && ready == 0)) break;
    if (!exited && wait4(child, &wait_status, WNOHANG, &usage) == child) exited = true;
    // Testing `exited` first keeps the signal from going to a pid already reaped.
    if (!exited && !killed && options.kill_signal != 0 &&
        std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(options.kill_after_ms)) {
      kill(child, options.kill_signal);
      killed = true;
    }
  }
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  // A child may close both streams before it ends, so wait for it here.
  while (!exited && wait4(child, &wait_status, 0, &usage) < 0 && errno == EINTR) {
  }
  // A child killed by SIGKILL, signal 9, gives 137.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.peak_rss_kib = usage.ru_maxrss;
  return result;
}

FifoWriter::FifoWriter(const std::string& path, std::vector<Chunk> chunks, int pause_ms) {
  if (mkfifo(path.c_str(), 0600) != 0) std::abort();
  // This holds for the whole process, which is why run_command restores the default in its child.
  std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early makes write() fail instead
  thread_ = std::thread([path, chunks = std::move(chunks), pause_ms] {
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 3000; ++tries) {  // no reader yet: ENXIO
      // Without O_NONBLOCK this open would block until a reader came, and the destructor's join
      // with it. 3000 tries 10 ms apart make the 30 s.
      fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    // Blocking again, so a full pipe makes write wait; EAGAIN would be taken for a departed
    // reader.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (const Chunk& chunk : chunks) {
      for (long long copy = 0; copy < chunk.copies; ++copy) {
        const char* data = chunk.bytes.data();
        std::size_t left = chunk.bytes.size();
        while (left > 0) {
          ssize_t put = write(fd, data, left);
          if (put <= 0) {
            close(fd);
            return;
          }
          data += put;
          left -= static_cast<std::size_t>(put);
        }
      }
      if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    close(fd);
  });
}

FifoWriter::~FifoWriter() { thread_.join(); }
