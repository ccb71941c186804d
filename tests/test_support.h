// Helpers shared by the tests: temporary folders, files, running a program.
#ifndef LINEMEND_TEST_SUPPORT_H_
#define LINEMEND_TEST_SUPPORT_H_

#include <string>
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

// Writes `bytes` to `path`, replacing it.
void write_test_file(const std::string& path, const std::string& bytes);

// The bytes of `path`; "<missing>" when it cannot be read.
std::string read_test_file(const std::string& path);

// What a finished program left behind.
struct RunResult {
  std::string out;        // standard output, as bytes
  std::string err;        // standard error
  int status = -1;        // exit status; 128 + the signal when killed
  long peak_rss_kib = 0;  // peak resident memory
};

// Runs `command` (no shell) in folder `cwd` with standard input closed.
// Standard output goes to `stdout_path` when one is given.
RunResult run_command(const std::vector<std::string>& command, const std::string& cwd,
                      const std::string& stdout_path = "");

#endif  // LINEMEND_TEST_SUPPORT_H_
