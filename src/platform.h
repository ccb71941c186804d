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

// Makes writes to a reader that has gone, or past the file size limit, fail
// with an error the tool reports, instead of ending it with a signal (POSIX).
void ignore_write_signals();

// The program's arguments, argument 0 first. On Windows they come from the
// wide command line as WTF-8, which carries every name, unpaired surrogates
// included, back to the system unchanged.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Opens an existing file for reading, as raw bytes. Yields no_file when the
// file cannot be opened or is a folder.
FileHandle open_file_for_reading(const std::string& path);

// Creates a file for writing, or truncates an existing one. Yields no_file on
// failure, a folder of that name included.
FileHandle create_file_for_writing(const std::string& path);

// Reads at most `size` bytes. Yields the count, 0 at the end of the data, or
// -1 on a read error.
std::ptrdiff_t read_file(FileHandle file, char* buffer, std::size_t size);

// Writes all `size` bytes; false on a write error.
bool write_file(FileHandle file, const char* data, std::size_t size);

// Closes the file; false when closing reports an error.
bool close_file(FileHandle file);

// True when the file is a character device: a terminal, a console.
bool is_character_device(FileHandle file);

// True when the file is a file on disk: not a device, a pipe or a console.
bool is_disk_file(FileHandle file);

// True when `path` names the open file `file`, under any name or link.
bool is_same_file(FileHandle file, const std::string& path);

// True when both open files are the same file.
bool is_same_file(FileHandle file, FileHandle other);

// Standard output, as an open file (no_file when it is closed).
FileHandle standard_output();

// Writes a console message to standard output; "\n" becomes the platform's
// line end. False on a write error.
bool write_console(std::string_view text);

// Writes a message to standard error, the same way.
bool write_console_error(std::string_view text);

// Flushes standard output; false on a write error.
bool flush_console();

}  // namespace linemend

#endif  // LINEMEND_PLATFORM_H_
