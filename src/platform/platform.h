// The few operating-system calls linemend makes, behind one small interface.
// platform_posix.cpp and platform_win32.cpp implement it; the build picks one,
// and nothing else knows which system it runs on.
#ifndef LINEMEND_PLATFORM_H_
#define LINEMEND_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace linemend {

// An open file: a file descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;
constexpr FileHandle no_file = -1;

// What a call that can fail reports: 0 for success, else the system's own
// error code (errno on POSIX, GetLastError() on Windows).
using SystemError = int;
constexpr SystemError no_error = 0;

// The error for a folder where a file was wanted, for a device or another
// entry that is no file (an output may not be one), for a name that is
// taken, and for memory that could not be had.
extern const SystemError error_is_a_directory;
extern const SystemError error_not_a_regular_file;
extern const SystemError error_file_exists;
extern const SystemError error_out_of_memory;

// The system's own words for `error` ("No such file or directory"), without
// a final period or line break; "Is a directory" for error_is_a_directory and
// "Not a regular file" for error_not_a_regular_file on every system.
std::string error_text(SystemError error);

// Opens the null device on any of standard input, output and error that is
// closed, so that no file the run opens can take its place (POSIX). Writes to
// a standard output or error that was closed still fail.
void protect_standard_streams();

// Makes writes to a reader that has gone, or past the file size limit, fail
// with an error the tool reports, instead of ending it with a signal (POSIX).
void ignore_write_signals();

// The program's arguments, argument 0 first. On Windows they come from the
// wide command line as WTF-8, which carries every name, unpaired surrogates
// included, back to the system unchanged.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Whether `argument` asks for help in this system's own way as well as with
// --help and -h: "/?" on Windows.
bool is_system_help_option(std::string_view argument);

// Memory for a read buffer of `size` bytes, starting on a 64-byte boundary
// where the system allows it (POSIX), so that the first read lands at its
// very start; std::realloc and std::free take it.
char* allocate_read_buffer(std::size_t size);

// Opens an existing file for reading, as raw bytes. A folder does not open
// (error_is_a_directory).
SystemError open_file_for_reading(const std::string& path, FileHandle& file);

// Reads at most `size` bytes into `buffer`; `got` is 0 at the end of the data.
SystemError read_file(FileHandle file, char* buffer, std::size_t size, std::size_t& got);

// Writes all `size` bytes.
SystemError write_file(FileHandle file, const char* data, std::size_t size);

// Closes the file.
SystemError close_file(FileHandle file);

// True when the file is a character device: a terminal, a console.
bool is_character_device(FileHandle file);

// True when the file is a file on disk: not a device, a pipe or a console.
bool is_disk_file(FileHandle file);

// True when the file has a name that an identity check can match: a file on
// disk, or a named pipe (a FIFO) on POSIX.
bool is_named_file(FileHandle file);

// True when `path` names the open file `file`, under any name or link.
bool is_same_file(FileHandle file, const std::string& path);

// True when both open files are the same file, or the same pipe (on Windows
// where the system can tell).
bool is_same_file(FileHandle file, FileHandle other);

// Whether the file at `path` may be replaced by a new one: no error when
// nothing is there, or a file the user may write (by its mode bits, for root
// too), or a link or FIFO that a rename replaces; error_is_a_directory for a
// folder; error_not_a_regular_file for a device, a link that leads to one,
// or an entry of a process's open files (/proc/PID/fd, /dev/fd, /dev/stdout:
// replacing such a name would harm the system or another stream); the
// system's error for a file that is read-only or held open by another program.
SystemError check_replaceable(const std::string& path);

// Creates the new, empty file `path` for writing; error_file_exists when the
// name is taken. It gets the permission bits of the file at `model` when that
// is a file (and, for root, its owner and group), else the default ones (0666
// less the umask on POSIX). Until commit_file or remove_file, a signal that
// ends the run (Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGUSR1,
// ...; closing the console) removes it and ends the run.
SystemError create_new_file(const std::string& path, const std::string& model, FileHandle& file);

// Writes what the system holds of the open file to the disk, so that a power
// cut after it cannot leave the file short.
SystemError sync_file(FileHandle file);

// Renames the closed file `from` to `to`, replacing what is there, in one
// step, and has the rename written to the disk; from then on an interrupt
// removes nothing. A folder the system will not flush changes nothing: the
// rename is done.
SystemError commit_file(const std::string& from, const std::string& to);

// Whether `c` separates the folders of a path.
bool is_path_separator(char c);

// The longest name of one entry of a folder, in bytes, that every file
// system the tool meets takes.
constexpr std::size_t longest_entry_name = 255;

// Removes the closed file `path`, made by create_new_file.
void remove_file(const std::string& path);

// Removes the file create_new_file made, if it is neither committed nor
// removed yet: the last thing a run that has run out of memory does.
void remove_new_file();

// The full path of `name` in the current folder.
std::string full_path(const std::string& name);

// Standard output and standard error, as open files (no_file when closed).
FileHandle standard_output();
FileHandle standard_error();

// Whether standard output is a terminal or console, where a message that
// ends without a line break would leave the prompt after it.
bool output_is_terminal();

// Writes a console message to standard output; "\n" becomes the platform's
// line end. False on a write error.
bool write_console(std::string_view text);

// Writes a message to standard error, the same way.
bool write_console_error(std::string_view text);

// Writes a short ASCII message to standard error, the same way, taking no
// memory: for when none is left.
void write_console_error_now(const char* text);

// Flushes standard output; false on a write error.
bool flush_console();

// The system's error of the last write or flush of standard output that
// failed.
SystemError console_output_error();

// What the console tells of how the program was started, for deciding
// whether to wait before a window Windows made for it alone closes.
struct ConsoleFacts {
  int processes = 0;                // processes attached to the console; 0 without one
  bool streams_on_console = false;  // standard input, output and error are all that console
  bool no_wait_asked = false;       // the environment holds LINEMEND_NO_WAIT
};
ConsoleFacts console_facts();

// Reads the console's input until Enter; false when reading fails.
bool wait_for_enter();

}  // namespace linemend

#endif  // LINEMEND_PLATFORM_H_
