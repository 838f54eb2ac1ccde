#pragma once

#include <string>

// What FindOnPath asks of the system; defined with the rest of the child-process service.
namespace platform {

// The character between the folders in PATH.
char PathListSeparator();
// The path of the program called name in the folder that a PATH entry names; empty when the
// entry names no absolute folder.
std::string ProgramInPathEntry(const std::string& entry, const std::string& name);
// Whether path is a file that can be run as a program.
bool IsProgramFile(const std::string& path);

}  // namespace platform
