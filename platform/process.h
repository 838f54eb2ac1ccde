#pragma once

#include <string>

namespace platform {

// Makes folder the process's current folder; false when it cannot.
bool SetCurrentFolder(const std::string& folder);
// Starts the program at path in its own window, restored; what fails to start is not reported.
void StartProgram(const std::string& path);
// The folder of the program at path (up to its last "\" or ":"): the folder it starts in.
std::string FolderOfProgram(const std::string& path);
// Makes the program's folder current and starts the program there; false when the folder cannot
// be made current.
bool StartProgramInItsFolder(const std::string& path);
// The Windows folder; false when the system cannot tell it (natively, always).
bool WindowsFolder(std::string& folder);

}  // namespace platform
