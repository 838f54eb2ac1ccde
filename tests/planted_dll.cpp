// A foreign DLL, planted beside a program under the name of a system DLL: once loaded into a
// process it appends that program's path to a marker file beside itself ("NAME.dll.loaded"). It
// exports the names that old_way_imports takes from WinINet and UxTheme, so that program starts
// with it.
#include <windows.h>

#include <cstring>
#include <string>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char dll[MAX_PATH];
  char program[MAX_PATH];
  const std::string marker(dll, GetModuleFileNameA(self, dll, MAX_PATH));
  const std::string line(program, GetModuleFileNameA(nullptr, program, MAX_PATH));
  HANDLE file = CreateFileA((marker + ".loaded").c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TRUE;
  DWORD written;
  WriteFile(file, (line + "\r\n").data(), static_cast<DWORD>(line.size() + 2), &written, nullptr);
  CloseHandle(file);
  return TRUE;
}

extern "C" __declspec(dllexport) void* InternetOpenA(const char*, DWORD, const char*, const char*,
                                                     DWORD) {
  return nullptr;
}

extern "C" __declspec(dllexport) HRESULT SetWindowTheme(HWND, const wchar_t*, const wchar_t*) {
  return E_NOTIMPL;
}
