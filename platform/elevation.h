#pragma once

#include <string>

namespace platform {

// The path of the running program.
std::string ProgramPath();
// Runs program with arguments with administrator rights (the system asks the player), waits for
// it and gives its exit code; -1 when it could not be started, also when the player declined.
int RunElevated(const std::string& program, const std::string& arguments);
// Whether the last failed OS call was refused for lack of rights.
bool LastErrorIsAccessDenied();
// Puts the file from in place of the file to, keeping to's attributes and security; from is gone
// afterwards. False on failure.
bool ReplaceKeepingSecurity(const std::string& from, const std::string& to);

}  // namespace platform
