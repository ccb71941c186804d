// Reads linemend.exe's version resource and manifest back the way Windows
// does for the file's properties, and fails unless they name the program and
// its version and declare it long-path aware.
//   version_check path\to\linemend.exe
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Looks only in the 040904B0 string table, so a value stored under another language or code page
// comes back empty, just like a missing one.
std::wstring string_value(const std::vector<char>& info, const wchar_t* name) {
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  wchar_t* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0)
    return L"";
  // The length counts the closing NUL: "linemend" is reported as 9 and 8 characters are kept. The
  // zero test above keeps the subtraction from wrapping.
  return std::wstring(value, length - 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: version_check linemend.exe\n");
    return 2;
  }
  DWORD ignored = 0, size = GetFileVersionInfoSizeW(argv[1], &ignored);
  std::vector<char> info(size);
  if (size == 0 || !GetFileVersionInfoW(argv[1], 0, size, info.data())) {
    std::fprintf(stderr, "no version resource\n");
    return 1;
  }
  bool right = true;
  // The empty wide literal joins the narrow version literal and makes the whole string wide.
  const std::wstring version = L"" LINEMEND_VERSION;
  const struct {
    const wchar_t* name;
    std::wstring expected;  // empty: any text but none
  } fields[] = {{L"ProductName", L"linemend"},
                {L"FileDescription", L""},
                {L"FileVersion", version},
                {L"ProductVersion", version},
                {L"OriginalFilename", L"linemend.exe"}};
  for (const auto& field : fields) {
    std::wstring value = string_value(info, field.name);
    std::printf("%ls: %ls\n", field.name, value.c_str());
    // A mismatch only clears the flag, so the remaining fields are still printed.
    if (value.empty() || (!field.expected.empty() && value != field.expected)) right = false;
  }

  // Mapped as data, the program's resources can be read without running any of its code.
  HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : nullptr;
  std::string manifest;
  if (found) {
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    // Resource bytes carry no promised NUL, so the length comes from the resource itself.
    manifest.assign(bytes, SizeofResource(module, found));
  }
  // The opening tag is matched without its ">" because an xmlns attribute may follow. With no
  // manifest the string is empty and both searches fail.
  bool long_paths = manifest.find("<longPathAware") != std::string::npos &&
                    manifest.find(">true</longPathAware>") != std::string::npos;
  std::printf("manifest: %s\n", long_paths ? "long-path aware" : "missing or not long-path aware");
  return right && long_paths ? 0 : 1;
}
