#include <windows.h>

#include <string>

#include "platform/error.h"
#include "platform/system_library.h"

namespace platform {

bool LoadLibrariesFromSystemFolderOnly() {
  return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

AnyFunction SystemFunction(const char* dll, const char* name) {
  // Loading a loaded DLL again only counts a reference, which is never given back.
  HMODULE module = LoadLibraryExA(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module)
    throw Exception(std::string("Cannot load ") + dll +
                    " from the system folder: " + LastErrorMessage());
  const FARPROC function = GetProcAddress(module, name);
  if (!function) throw Exception(std::string(dll) + " has no " + name);
  return reinterpret_cast<AnyFunction>(function);
}

}  // namespace platform
