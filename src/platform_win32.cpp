// Windows file access and console output. Inputs are read as raw bytes with
// ReadFile: linemend decodes text mode itself, the same way on every system.
// Names are carried as WTF-8 and handed to the wide calls exactly as they came.
#include "platform.h"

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
#include <cstring>

#include "wtf8.h"

namespace linemend {

namespace {

HANDLE to_handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle from_handle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE || handle == nullptr ? no_file : reinterpret_cast<FileHandle>(handle);
}

// A name as the wide calls take it.
std::wstring wide_name(std::string_view wtf8) {
  std::u16string units = utf16_from_wtf8(wtf8);
  return std::wstring(units.begin(), units.end());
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

}  // namespace

void ignore_write_signals() {}  // Windows reports such writes as errors

std::vector<std::string> command_line_arguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    std::wstring_view argument(wide[i]);
    arguments.push_back(wtf8_from_utf16(std::u16string(argument.begin(), argument.end())));
  }
  LocalFree(wide);
  return arguments;
}

FileHandle open_file_for_reading(const std::string& path) {
  HANDLE handle = CreateFileW(wide_name(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return no_file;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return no_file;
  }
  return from_handle(handle);
}

FileHandle create_file_for_writing(const std::string& path) {
  return from_handle(CreateFileW(wide_name(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::ptrdiff_t read_file(FileHandle file, char* buffer, std::size_t size) {
  DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(to_handle(file), buffer, want, &got, nullptr))
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;  // a closed pipe is its end
  return static_cast<std::ptrdiff_t>(got);
}

bool write_file(FileHandle file, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!WriteFile(to_handle(file), data, want, &put, nullptr) || put == 0) return false;
    data += put;
    size -= put;
  }
  return true;
}

bool close_file(FileHandle file) { return CloseHandle(to_handle(file)) != 0; }

bool is_character_device(FileHandle file) { return GetFileType(to_handle(file)) == FILE_TYPE_CHAR; }

bool is_disk_file(FileHandle file) {
  return file != no_file && GetFileType(to_handle(file)) == FILE_TYPE_DISK;
}

bool is_same_file(FileHandle file, const std::string& path) {
  FileIdentity open_info, path_info;
  if (!file_identity(to_handle(file), open_info)) return false;
  HANDLE other =
      CreateFileW(wide_name(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  bool known = file_identity(other, path_info);
  CloseHandle(other);
  return known && same_identity(open_info, path_info);
}

bool is_same_file(FileHandle file, FileHandle other) {
  FileIdentity file_info, other_info;
  return file != no_file && other != no_file && file_identity(to_handle(file), file_info) &&
         file_identity(to_handle(other), other_info) && same_identity(file_info, other_info);
}

FileHandle standard_output() { return from_handle(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool write_console(std::string_view text) { return write_stream(STD_OUTPUT_HANDLE, stdout, text); }

bool write_console_error(std::string_view text) { return write_stream(STD_ERROR_HANDLE, stderr, text); }

bool flush_console() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

}  // namespace linemend
