#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/child_process.h"
#include "platform/error.h"
#include "platform/path_search.h"

namespace platform {

namespace {

// A handle, closed with the object.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : H(handle) {}
  ~Handle() { Reset(nullptr); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE Get() const { return H; }
  void Reset(HANDLE handle) {
    if (H && H != INVALID_HANDLE_VALUE) CloseHandle(H);
    H = handle;
  }

 private:
  HANDLE H;
};

std::string Failure(const std::string& what) { return what + ": " + LastErrorMessage(); }

// One argument as the program's runtime splits its command line again (the rules of
// CommandLineToArgvW): in quotes, each quote escaped, and the backslashes before a quote or the
// closing quote doubled.
std::string Quoted(const std::string& argument) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// A pipe whose write end the child inherits.
void MakePipe(Handle& read, Handle& write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
    throw EInOutError(Failure("Cannot make a pipe"));
  read.Reset(readEnd);
  write.Reset(writeEnd);
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
}

// A job that ends its processes when its last handle closes, that is with this process; none
// where the system refuses one (within a job that allows no other, before Windows 8).
HANDLE KillingJob() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

bool IsAbsoluteFolder(const std::string& folder) {
  const bool drive =
      folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/');
  return drive || folder.rfind("\\\\", 0) == 0;
}

// A line of text, its line end removed.
std::string WithoutLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

char PathListSeparator() { return ';'; }

// An entry may stand in quotes, and a folder may end in a separator.
std::string ProgramInPathEntry(const std::string& entry, const std::string& name) {
  std::string folder = entry;
  if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
    folder = folder.substr(1, folder.size() - 2);
  if (!IsAbsoluteFolder(folder)) return "";
  const char last = folder.back();
  return folder + (last == '\\' || last == '/' ? "" : "\\") + name + ".exe";
}

bool IsProgramFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         size_t maxOutput,
                         const std::function<void(const std::string&)>& errorLine) {
  std::string commandLine = Quoted(path);
  for (const std::string& argument : args) commandLine.append(" ").append(Quoted(argument));
  Handle outputRead, outputWrite, errorsRead, errorsWrite;
  MakePipe(outputRead, outputWrite);
  MakePipe(errorsRead, errorsWrite);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Handle nothing(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr));
  if (nothing.Get() == INVALID_HANDLE_VALUE) throw EInOutError(Failure("Cannot open NUL"));

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing.Get();
  startup.hStdOutput = outputWrite.Get();
  startup.hStdError = errorsWrite.Get();
  PROCESS_INFORMATION started{};
  const Handle job(KillingJob());
  // Suspended until it is in the job, so that nothing it starts escapes it.
  if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                      nullptr, nullptr, &startup, &started))
    throw EInOutError(Failure("Cannot run " + path));
  const Handle process(started.hProcess), thread(started.hThread);
  if (job.Get()) AssignProcessToJobObject(job.Get(), process.Get());
  ResumeThread(thread.Get());
  outputWrite.Reset(nullptr);
  errorsWrite.Reset(nullptr);
  nothing.Reset(nullptr);

  // The standard output on a thread of its own, so that neither pipe fills while the other is
  // read; the error output here, for errorLine.
  ProgramResult result;
  std::atomic<bool> tooMuch{false};
  std::thread reader([&] {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(outputRead.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
      if (result.Output.size() + got > maxOutput) {
        tooMuch = true;
        TerminateProcess(process.Get(), 1);
        break;
      }
      result.Output.append(buffer, got);
    }
  });
  try {
    std::string pending;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(errorsRead.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
      pending.append(buffer, got);
      size_t start = 0;
      for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
        errorLine(WithoutLineEnd(pending.substr(start, end - start)));
      pending.erase(0, start);
    }
    if (!pending.empty()) errorLine(WithoutLineEnd(pending));
  } catch (...) {
    TerminateProcess(process.Get(), 1);
    reader.join();
    throw;
  }
  reader.join();
  WaitForSingleObject(process.Get(), INFINITE);
  if (tooMuch)
    throw EInOutError(path + " wrote more than " + std::to_string(maxOutput) +
                      " bytes on its standard output");
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  result.ExitCode = static_cast<int>(code);
  return result;
}

}  // namespace platform
