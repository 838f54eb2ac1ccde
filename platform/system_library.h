#pragma once

// The system's own DLLs, taken from the system folder only (Windows builds). A DLL that the
// program's folder holds, such as one planted in a game folder every user may write, is never
// loaded in their place.
namespace platform {

// From here on the process loads DLLs, and the DLLs those need, from the system folder only: not
// from the program's folder, the current folder or the search path. False when refused.
bool LoadLibrariesFromSystemFolderOnly();

// Any function's address, before it is cast back to the function's own type.
using AnyFunction = void (*)();

// The function of that name in the system DLL of that name, loading the DLL (from the system
// folder alone) the first time; raises when either is missing. The DLL stays loaded.
AnyFunction SystemFunction(const char* dll, const char* name);

template <typename Function>
Function* SystemFunction(const char* dll, const char* name) {
  return reinterpret_cast<Function*>(SystemFunction(dll, name));
}

}  // namespace platform
