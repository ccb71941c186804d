// Helpers shared by the tests: temporary folders, files, running a program.
#ifndef LINEMEND_TEST_SUPPORT_H_
#define LINEMEND_TEST_SUPPORT_H_

#include <random>
#include <string>
#include <thread>
#include <vector>

// A fresh folder under the system's temporary folder, removed on destruction.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // `name` inside the folder.
  std::string path(const std::string& name) const;
  std::string root;
};

// A test name made of `text`: letters and digits kept, anything else '_'.
std::string test_name(const std::string& text);

// `size` bytes drawn from `random`: uniform, or each one of the bytes of
// `alphabet` when it is not empty.
std::string random_bytes(std::mt19937& random, std::size_t size, const std::string& alphabet = "");

// An alphabet rich in line ends, CRs, slashes, tabs, NUL and high bytes, in
// which the reader's and the pairing's edge cases come often.
extern const std::string line_end_alphabet;

// Writes `bytes` to `path`, replacing it.
void write_test_file(const std::string& path, const std::string& bytes);

// The bytes of `path`; "<missing>" when it cannot be read, "<folder>" for a
// folder.
std::string read_test_file(const std::string& path);

// What a finished program left behind.
struct RunResult {
  std::string out;        // standard output, as bytes
  std::string err;        // standard error
  int status = -1;        // exit status; 128 + the signal when killed
  long peak_rss_kib = 0;  // peak resident memory; it counts the pages the child was
                          // forked with, so release large data before the run
};

// How a standard stream goes to a file, as the shell opens it.
enum class Redirect {
  write,       // ">": the file as the test left it (a shell would have emptied it)
  append,      // ">>"
  read_write,  // "1<>": written from its first byte, nothing emptied
};

// How to run a program.
struct RunOptions {
  std::string stdout_path;  // standard output to this file instead of captured
  Redirect stdout_redirect = Redirect::write;
  std::string stderr_path;  // standard error to this file instead of captured
  Redirect stderr_redirect = Redirect::write;
  bool stderr_to_stdout = false;  // "2>&1": standard error on standard output's pipe or file
  bool stdout_reader_gone = false;  // standard output a pipe whose reader has closed it
  bool close_stdin = false, close_stdout = false, close_stderr = false;  // started with it closed
  std::vector<std::string> environment;  // NAME=value settings added to the environment
  long long file_size_limit = 0;         // largest file the program may write; 0 for no limit
  long long memory_limit = 0;            // largest address space it may have; 0 for no limit
  int umask = -1;                        // the umask to start it with; -1 for this process's
  std::vector<int> ignored_signals;      // signals it is started with ignored, as nohup does
  int kill_signal = 0;                   // a signal to send it part-way...
  int kill_after_ms = 0;                 // ...this long after its start
};

// Runs `command` (no shell) in folder `cwd` with standard input from the
// null device and every signal at its default disposition, as a user's
// shell starts it.
RunResult run_command(const std::vector<std::string>& command, const std::string& cwd,
                      const RunOptions& options = {});

// Makes a FIFO at `path` and, from a thread, writes `chunks` into it once a
// reader has opened it (each chunk `copies` times over), pausing `pause_ms`
// after each. Waits up to 30 s for a reader; stops when the reader goes away.
class FifoWriter {
 public:
  struct Chunk {
    std::string bytes;
    long long copies = 1;
  };
  FifoWriter(const std::string& path, std::vector<Chunk> chunks, int pause_ms = 0);
  ~FifoWriter();  // waits for the thread
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  std::thread thread_;
};

#endif  // LINEMEND_TEST_SUPPORT_H_
