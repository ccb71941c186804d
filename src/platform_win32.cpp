// Windows file access and console output. Inputs are read as raw bytes with
// ReadFile: linemend decodes text mode itself, the same way on every system.
#include "platform.h"

#include <cstdio>
#ifndef NOMINMAX
#define NOMINMAX  // no min and max macros
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

namespace linemend {

namespace {

HANDLE to_handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle from_handle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? no_file : reinterpret_cast<FileHandle>(handle);
}

std::wstring to_wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string to_utf8(const wchar_t* wide) {
  int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminator WideCharToMultiByte counted
  return text;
}

// Whether standard output is a console window rather than a file or a pipe.
bool stdout_is_console() {
  static const bool console = [] {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  }();
  return console;
}

}  // namespace

std::vector<std::string> command_line_arguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(to_utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

FileHandle open_file_for_reading(const std::string& path) {
  HANDLE handle =
      CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  return from_handle(CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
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

bool is_same_file(FileHandle file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION open_info, path_info;
  if (!GetFileInformationByHandle(to_handle(file), &open_info)) return false;
  HANDLE other = CreateFileW(to_wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(other, &path_info) != 0;
  CloseHandle(other);
  return known && open_info.dwVolumeSerialNumber == path_info.dwVolumeSerialNumber &&
         open_info.nFileIndexHigh == path_info.nFileIndexHigh &&
         open_info.nFileIndexLow == path_info.nFileIndexLow;
}

bool write_console(std::string_view text) {
  if (!stdout_is_console())  // a file or pipe: UTF-8, "\n" made CR LF by the text-mode stream
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // A console shows UTF-16 right whatever its code page.
  std::wstring wide;
  for (wchar_t c : to_wide(text)) {
    if (c == L'\n') wide.push_back(L'\r');
    wide.push_back(c);
  }
  DWORD put = 0;
  return WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), wide.data(), static_cast<DWORD>(wide.size()), &put,
                       nullptr) != 0;
}

bool flush_console() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

}  // namespace linemend
