// Windows file access and console output. Inputs are read as raw bytes with
// ReadFile: linemend decodes text mode itself, the same way on every system.
// Names are carried as WTF-8 and handed to the wide calls exactly as they came.
#include "platform/platform.h"

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0602  // declares FILE_ID_INFO; older systems take the fallback at run time
#endif
#ifndef NOMINMAX
#define NOMINMAX  // no min and max macros
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/wtf8.h"

namespace linemend {

// Windows has no code for "a folder where a file was wanted" that says so:
// an application code (bit 29 set) stands for it, described as on POSIX.
const SystemError error_is_a_directory = 0x20000001;
const SystemError error_not_a_regular_file = 0x20000002;
const SystemError error_file_exists = ERROR_FILE_EXISTS;
const SystemError error_out_of_memory = ERROR_NOT_ENOUGH_MEMORY;

namespace {

HANDLE to_handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle from_handle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE || handle == nullptr ? no_file : reinterpret_cast<FileHandle>(handle);
}

SystemError last_error() { return static_cast<SystemError>(GetLastError()); }

// A name as the wide calls take it.
std::wstring wide_name(std::string_view wtf8) {
  std::u16string units = utf16_from_wtf8(wtf8);
  return std::wstring(units.begin(), units.end());
}

// Wide text back as WTF-8.
std::string from_wide(std::wstring_view wide) {
  return wtf8_from_utf16(std::u16string(wide.begin(), wide.end()));
}

// Whether the standard stream is a console window rather than a file or a pipe.
bool is_console(DWORD stream) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

// A console shows UTF-16 right whatever its code page; a file or a pipe gets
// UTF-8, with "\n" made CR LF by the text-mode C stream.
bool write_stream(DWORD stream, std::FILE* file, std::string_view text) {
  static const bool console[2] = {is_console(STD_OUTPUT_HANDLE), is_console(STD_ERROR_HANDLE)};
  if (from_handle(GetStdHandle(stream)) == no_file) return false;  // closed
  if (!console[stream == STD_ERROR_HANDLE]) {
    std::string utf8 = utf8_from_wtf8(text);
    return std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size();
  }
  std::wstring wide;
  for (wchar_t c : wide_name(text)) {
    if (c == L'\n') wide.push_back(L'\r');
    wide.push_back(c);
  }
  DWORD put = 0;
  return WriteConsoleW(GetStdHandle(stream), wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr) !=
         0;
}

// A file on disk: its volume and its id there.
struct FileIdentity {
  unsigned long long volume = 0;
  unsigned char id[16] = {};
};

// FileIdInfo needs no access rights on the handle (a console redirected by
// cmd is open for writing only); systems before Windows 8 lack it.
bool file_identity(HANDLE handle, FileIdentity& identity) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  FILE_ID_INFO info;
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
    identity.volume = info.VolumeSerialNumber;
    std::memcpy(identity.id, info.FileId.Identifier, sizeof identity.id);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION old;
  if (!GetFileInformationByHandle(handle, &old)) return false;
  identity.volume = old.dwVolumeSerialNumber;
  unsigned long long index = static_cast<unsigned long long>(old.nFileIndexHigh) << 32 | old.nFileIndexLow;
  std::memcpy(identity.id, &index, sizeof index);
  return true;
}

// The same id on the same volume. A volume serial of 0 is one the system did
// not tell (wine, for a handle a Unix process passed on): the id decides then.
bool same_identity(const FileIdentity& a, const FileIdentity& b) {
  return std::memcmp(a.id, b.id, sizeof a.id) == 0 &&
         (a.volume == b.volume || a.volume == 0 || b.volume == 0);
}

bool is_directory(const std::wstring& name) {
  DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The new file an interrupt removes, until it is renamed into place or
// removed. The console's control handler runs on a thread of its own, so the
// name is only read and changed under the lock.
CRITICAL_SECTION interrupt_lock;
bool interrupt_lock_made = false;
std::wstring interrupt_removes;

// Ctrl-C, Ctrl-Break, closing the window, logging off: the new file goes
// (it was opened so that it can be deleted while open), then the system
// ends the run as it would have.
BOOL WINAPI on_console_event(DWORD) {
  EnterCriticalSection(&interrupt_lock);
  if (!interrupt_removes.empty()) DeleteFileW(interrupt_removes.c_str());
  interrupt_removes.clear();
  LeaveCriticalSection(&interrupt_lock);
  return FALSE;
}

}  // namespace

std::string error_text(SystemError error) {
  if (error == error_is_a_directory) return "Is a directory";
  if (error == error_not_a_regular_file) return "Not a regular file";
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "Error " + std::to_string(static_cast<unsigned long>(error));
  std::wstring words(text, length);
  LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
    words.pop_back();
  if (!words.empty() && words.back() == L'.') words.pop_back();
  return from_wide(words);
}

void protect_standard_streams() {}  // a handle the run opens never becomes a standard stream

void ignore_write_signals() {}  // Windows reports such writes as errors

std::vector<std::string> command_line_arguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(from_wide(wide[i]));
  LocalFree(wide);
  return arguments;
}

bool is_system_help_option(std::string_view argument) { return argument == "/?"; }

// The C runtime's realloc takes no memory of _aligned_malloc: plain malloc,
// on its 16-byte boundary.
char* allocate_read_buffer(std::size_t size) { return static_cast<char*>(std::malloc(size)); }

SystemError open_file_for_reading(const std::string& path, FileHandle& file) {
  std::wstring name = wide_name(path);
  HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  file = from_handle(handle);
  if (file == no_file) {
    SystemError error = last_error();
    return is_directory(name) ? error_is_a_directory : error;  // a folder is refused with "Access is denied"
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    file = no_file;
    return error_is_a_directory;
  }
  return no_error;
}

SystemError read_file(FileHandle file, char* buffer, std::size_t size, std::size_t& got) {
  DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  DWORD read = 0;
  got = 0;
  if (!ReadFile(to_handle(file), buffer, want, &read, nullptr)) {
    SystemError error = last_error();
    return error == ERROR_BROKEN_PIPE ? no_error : error;  // a closed pipe is its end
  }
  got = read;
  return no_error;
}

SystemError write_file(FileHandle file, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!WriteFile(to_handle(file), data, want, &put, nullptr)) return last_error();
    if (put == 0) return ERROR_WRITE_FAULT;
    data += put;
    size -= put;
  }
  return no_error;
}

SystemError close_file(FileHandle file) { return CloseHandle(to_handle(file)) ? no_error : last_error(); }

bool is_character_device(FileHandle file) { return GetFileType(to_handle(file)) == FILE_TYPE_CHAR; }

bool is_disk_file(FileHandle file) {
  return file != no_file && GetFileType(to_handle(file)) == FILE_TYPE_DISK;
}

bool is_named_file(FileHandle file) { return is_disk_file(file); }

bool is_same_file(FileHandle file, const std::string& path) {
  FileIdentity open_info, path_info;
  if (file == no_file || !file_identity(to_handle(file), open_info)) return false;
  HANDLE other =
      CreateFileW(wide_name(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  bool known = file_identity(other, path_info);
  CloseHandle(other);
  return known && same_identity(open_info, path_info);
}

bool is_same_file(FileHandle file, FileHandle other) {
  if (file == no_file || other == no_file) return false;
  if (GetFileType(to_handle(file)) == FILE_TYPE_PIPE && GetFileType(to_handle(other)) == FILE_TYPE_PIPE) {
    // Two handles of one pipe: CompareObjectHandles tells, from Windows 10
    // on; before it, nothing does.
    using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
    static const Compare compare = reinterpret_cast<Compare>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
    return compare != nullptr && compare(to_handle(file), to_handle(other));
  }
  FileIdentity file_info, other_info;
  return file_identity(to_handle(file), file_info) && file_identity(to_handle(other), other_info) &&
         same_identity(file_info, other_info);
}

namespace {

// Whether `path` names one of Windows' devices: NUL, CON, AUX, PRN, COM1-9,
// LPT1-9 (in any case, with any extension, in any folder), CONIN$, CONOUT$,
// or anything in the device namespace (\\.\).
bool is_device_name(const std::string& path) {
  if (path.starts_with("\\\\.\\") || path.starts_with("//./")) return true;
  std::size_t start = path.find_last_of("/\\:");
  std::string name = path.substr(start == std::string::npos ? 0 : start + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (name == "NUL" || name == "CON" || name == "AUX" || name == "PRN" || name == "CONIN$" || name == "CONOUT$")
    return true;
  // COM1 to COM9 and LPT1 to LPT9, and the superscript digits ¹ ² ³.
  if (name.size() < 4 || (name.substr(0, 3) != "COM" && name.substr(0, 3) != "LPT")) return false;
  std::string digit = name.substr(3);
  return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xc2\xb9" || digit == "\xc2\xb2" ||
         digit == "\xc2\xb3";
}

}  // namespace

SystemError check_replaceable(const std::string& path) {
  if (is_device_name(path)) return error_not_a_regular_file;
  std::wstring name = wide_name(path);
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SystemError error = last_error();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? no_error : error;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return error_is_a_directory;
  if (attributes & FILE_ATTRIBUTE_READONLY) return ERROR_ACCESS_DENIED;
  // A file another program holds open without letting it be deleted cannot
  // be replaced: found now, before the pairs are written.
  HANDLE handle = CreateFileW(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  CloseHandle(handle);
  return no_error;
}

SystemError create_new_file(const std::string& path, const std::string&, FileHandle& file) {
  if (!interrupt_lock_made) {
    InitializeCriticalSection(&interrupt_lock);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    interrupt_lock_made = true;
  }
  std::wstring name = wide_name(path);
  EnterCriticalSection(&interrupt_lock);
  // FILE_SHARE_DELETE: the control handler may delete it while it is open.
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  file = from_handle(handle);
  SystemError error = file == no_file ? last_error() : no_error;
  if (error == no_error) interrupt_removes = name;
  LeaveCriticalSection(&interrupt_lock);
  return error;
}

SystemError sync_file(FileHandle file) {
  return FlushFileBuffers(to_handle(file)) ? no_error : last_error();
}

SystemError commit_file(const std::string& from, const std::string& to) {
  std::wstring old_name = wide_name(from), new_name = wide_name(to);
  SystemError error = no_error;
  // Another run putting its own file in place at the same moment holds the
  // name for a while: the rename is tried again for up to a second.
  for (int attempt = 0; attempt < 100; ++attempt) {
    EnterCriticalSection(&interrupt_lock);
    error =
        MoveFileExW(old_name.c_str(), new_name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
            ? no_error
            : last_error();
    if (error == no_error) interrupt_removes.clear();
    LeaveCriticalSection(&interrupt_lock);
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    Sleep(10);
  }
  return error;
}

void remove_file(const std::string& path) {
  EnterCriticalSection(&interrupt_lock);
  DeleteFileW(wide_name(path).c_str());
  interrupt_removes.clear();
  LeaveCriticalSection(&interrupt_lock);
}

bool is_path_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

void remove_new_file() {
  if (!interrupt_lock_made) return;  // no new file was made
  EnterCriticalSection(&interrupt_lock);
  if (!interrupt_removes.empty()) DeleteFileW(interrupt_removes.c_str());
  interrupt_removes.clear();
  LeaveCriticalSection(&interrupt_lock);
}

std::string full_path(const std::string& name) {
  std::wstring wide = wide_name(name);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return name;
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return name;
  full.resize(length);
  return from_wide(full);
}

FileHandle standard_output() { return from_handle(GetStdHandle(STD_OUTPUT_HANDLE)); }

FileHandle standard_error() { return from_handle(GetStdHandle(STD_ERROR_HANDLE)); }

bool output_is_terminal() { return is_console(STD_OUTPUT_HANDLE); }

// The error of the last write or flush of standard output that failed.
SystemError output_error = no_error;

bool output_written(bool written) {
  if (!written) output_error = GetLastError() != ERROR_SUCCESS ? static_cast<SystemError>(GetLastError()) : ERROR_WRITE_FAULT;
  return written;
}

bool write_console(std::string_view text) { return output_written(write_stream(STD_OUTPUT_HANDLE, stdout, text)); }

bool write_console_error(std::string_view text) {
  return write_stream(STD_ERROR_HANDLE, stderr, text) && std::fflush(stderr) == 0;
}

void write_console_error_now(const char* text) {
  if (from_handle(GetStdHandle(STD_ERROR_HANDLE)) == no_file) return;
  if (!is_console(STD_ERROR_HANDLE)) {
    std::fputs(text, stderr);  // the text-mode stream makes "\n" CR LF
    std::fflush(stderr);
    return;
  }
  char line[256];
  std::size_t size = 0;
  for (; *text != '\0' && size + 2 < sizeof line; ++text) {
    if (*text == '\n') line[size++] = '\r';
    line[size++] = *text;
  }
  DWORD put = 0;
  WriteConsoleA(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(size), &put, nullptr);
}

bool flush_console() { return output_written(std::fflush(stdout) == 0 && !std::ferror(stdout)); }

SystemError console_output_error() { return output_error; }

ConsoleFacts console_facts() {
  ConsoleFacts facts;
  DWORD processes[4];
  facts.processes = static_cast<int>(GetConsoleProcessList(processes, 4));
  facts.streams_on_console =
      is_console(STD_INPUT_HANDLE) && is_console(STD_OUTPUT_HANDLE) && is_console(STD_ERROR_HANDLE);
  wchar_t value[2];
  SetLastError(ERROR_SUCCESS);
  facts.no_wait_asked =
      GetEnvironmentVariableW(L"LINEMEND_NO_WAIT", value, 2) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  return facts;
}

bool wait_for_enter() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);  // keys pressed during the run do not count
  wchar_t typed[256];
  DWORD read = 0;
  return ReadConsoleW(input, typed, 256, &read, nullptr) != 0;
}

}  // namespace linemend
