// The writer: fixed.txt replaced whole by a new file, or left as it was.
#include "write/fixed_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "read/line_source.h"
#include "test_support.h"

namespace {

using namespace linemend;
namespace fs = std::filesystem;

// Each test works in a folder of its own, where fixed.txt is created.
class FixedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.root);
  }
  void TearDown() override { fs::current_path(previous_); }

  // The names in the folder that are new files of a run.
  static std::vector<std::string> temporary_files() {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
      if (entry.path().filename().string().starts_with("fixed.txt" + std::string(temporary_name_infix)))
        names.push_back(entry.path().filename().string());
    return names;
  }

  // Writes a header and one pair through a new writer.
  static void write_one_pair(FixedFileWriter& writer) {
    ASSERT_EQ(create_fixed_file(writer), no_error);
    write_header(writer);
    // Lines followed by the slack write_pairs may read, as read_kept_line's are.
    std::string original(1 + line_slack, '\0'), translation(1 + line_slack, '\0');
    original[0] = 'A';
    translation[0] = 'a';
    KeptLine original_line{std::string_view(original.data(), 1), 1},
        translation_line{std::string_view(translation.data(), 1), 1};
    write_pairs(writer, &original_line, &translation_line, 1);
  }

  TempDir dir_;
  fs::path previous_;
};

const std::string one_pair = std::string(fixed_file_header) + "A\na\n";

TEST_F(FixedFileTest, TheNewFileTakesFixedTxtsPlaceOnlyWhenPutThere) {
  write_test_file("fixed.txt", "an earlier fixed.txt\n");
  FixedFileWriter writer;
  write_one_pair(writer);
  EXPECT_EQ(close(writer), no_error);
  std::vector<std::string> temporary = temporary_files();
  ASSERT_EQ(temporary.size(), 1u);
  EXPECT_EQ(temporary[0].size(), std::string("fixed.txt").size() + temporary_name_infix.size() + 6);
  EXPECT_EQ(read_test_file(temporary[0]), one_pair);
  EXPECT_EQ(read_test_file("fixed.txt"), "an earlier fixed.txt\n")
      << "still there, and whole, until the rename";
  EXPECT_EQ(put_in_place(writer), no_error);
  EXPECT_EQ(read_test_file("fixed.txt"), one_pair);
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(FixedFileTest, DiscardingKeepsTheEarlierFixedTxt) {
  write_test_file("fixed.txt", "an earlier fixed.txt\n");
  FixedFileWriter writer;
  write_one_pair(writer);
  close(writer);
  discard(writer);
  EXPECT_EQ(read_test_file("fixed.txt"), "an earlier fixed.txt\n");
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(FixedFileTest, AFolderNamedFixedTxtIsRefused) {
  fs::create_directory("fixed.txt");
  FixedFileWriter writer;
  EXPECT_EQ(error_text(create_fixed_file(writer)), "Is a directory");
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(FixedFileTest, AReadOnlyFixedTxtIsRefused) {
  write_test_file("fixed.txt", "kept\n");
  fs::permissions("fixed.txt", fs::perms::owner_read);
  FixedFileWriter writer;
  EXPECT_EQ(error_text(create_fixed_file(writer)), "Permission denied");
  EXPECT_TRUE(temporary_files().empty());
}

// The new file has the permission bits the one it replaces had, or, when
// there was none, the usual ones: 0666 less the umask.
TEST_F(FixedFileTest, TheNewFileKeepsThePermissionBits) {
  const struct {
    const char* name;
    mode_t umask_bits;
    int earlier_mode;  // -1: no fixed.txt before
    mode_t expected;
  } cases[] = {
      {"umask 022", 022, -1, 0644},
      {"umask 0", 0, -1, 0666},
      {"umask 077", 077, -1, 0600},
      {"an earlier 0640 file", 022, 0640, 0640},
      {"an earlier 0604 file under umask 077", 077, 0604, 0604},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("fixed.txt");
    if (c.earlier_mode >= 0) {
      write_test_file("fixed.txt", "earlier\n");
      ASSERT_EQ(chmod("fixed.txt", static_cast<mode_t>(c.earlier_mode)), 0);
    }
    mode_t previous = umask(c.umask_bits);
    FixedFileWriter writer;
    write_one_pair(writer);
    umask(previous);
    close(writer);
    ASSERT_EQ(put_in_place(writer), no_error);
    struct stat info;
    ASSERT_EQ(stat("fixed.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.expected);
  }
}

// A link named fixed.txt is replaced by the new file here; what it pointed
// to is left alone.
TEST_F(FixedFileTest, ALinkNamedFixedTxtIsReplacedNotFollowed) {
  fs::create_directory("elsewhere");
  write_test_file("elsewhere/target.txt", "not ours\n");
  fs::create_symlink("elsewhere/target.txt", "fixed.txt");
  FixedFileWriter writer;
  write_one_pair(writer);
  close(writer);
  ASSERT_EQ(put_in_place(writer), no_error);
  EXPECT_FALSE(fs::is_symlink("fixed.txt"));
  EXPECT_EQ(read_test_file("fixed.txt"), one_pair);
  EXPECT_EQ(read_test_file("elsewhere/target.txt"), "not ours\n");
}

// A write past the file size limit fails; close reports the system's reason.
// Run in a child, whose limit is its own.
TEST_F(FixedFileTest, AWriteFailureIsReportedByClose) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    FixedFileWriter writer;
    if (create_fixed_file(writer) != no_error) _exit(2);
    write_header(writer);
    SystemError error = close(writer);
    discard(writer);
    _exit(error_text(error) == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_TRUE(temporary_files().empty());
}

}  // namespace
