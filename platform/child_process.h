#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The program called name in the first folder of PATH that has it (".exe" appended on Windows),
// searching absolute folders only: never the current folder. Empty when none has it.
std::string FindOnPath(const std::string& name);

struct ProgramResult {
  int ExitCode = -1;   // its exit status; -1 when it did not exit by itself
  std::string Ending;  // when it did not exit by itself, how it ended ("killed by signal 9")
  std::string Output;  // its standard output
};

// Runs the program at path with args, each handed to it as it is (no shell reads them), its
// standard input empty, and waits for its end. Each line of its error output goes to errorLine as
// it comes, without its line end, on the calling thread. The program ends with this process,
// however this one ends. Raises EInOutError when it cannot be started, and when its standard
// output grows past maxOutput bytes (the program is ended then).
ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         size_t maxOutput,
                         const std::function<void(const std::string&)>& errorLine);

}  // namespace platform
