/*
 * Runs a program with /dev/null as its input, collects its standard output up to a limit and hands
 * on its error output line by line. RunProgram makes three pipes and forks; the third pipe tells
 * whether execv failed, and is read before any output. This side must close its write ends, as a
 * pipe ends only when no writer is left. When an exception leaves RunProgram, destructors close
 * the descriptors, then kill and reap the child.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/child_process.h"
#include "platform/error.h"
#include "platform/path_search.h"

namespace platform {

namespace {

// A descriptor, closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : Fd(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return Fd; }
  void Reset(int fd) {
    if (Fd >= 0) close(Fd);
    Fd = fd;
  }
  void Close() { Reset(-1); }

 private:
  int Fd;
};

struct Pipe {
  Pipe() {
    int ends[2];
    // Close-on-exec keeps these ends out of the started program; the copies that dup2 makes lack
    // the flag and stay open there.
    if (pipe2(ends, O_CLOEXEC) != 0)
      throw EInOutError(std::string("Cannot make a pipe: ") + std::strerror(errno));
    Read.Reset(ends[0]);
    Write.Reset(ends[1]);
  }

  Descriptor Read, Write;
};

// A started child that is ended and waited for when it is left before its end.
class Child {
 public:
  explicit Child(pid_t pid) : Pid(pid) {}
  ~Child() {
    if (Pid <= 0) return;
    kill(Pid, SIGKILL);
    Wait();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The child's status once it has ended.
  int Wait() {
    int status = 0;
    while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) continue;
    // Once waited for, the pid may go to another process, so the destructor must not signal it.
    Pid = 0;
    return status;
  }

 private:
  pid_t Pid;
};

// Up to size bytes from fd into buffer: 0 at the end, when read fails too.
size_t ReadSome(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    if (got >= 0) return static_cast<size_t>(got);
    // An interrupting signal is not the end of the data, so the read is tried again.
    if (errno != EINTR) return 0;
  }
}

// Hands each whole line of pending to take, keeping the part after the last line end.
void TakeLines(std::string& pending, const std::function<void(const std::string&)>& take) {
  // With pending "a\r\nb", take gets "a", and "b" stays until a later read completes it.
  size_t start = 0;
  for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
    size_t length = end - start;
    if (length > 0 && pending[end - 1] == '\r') --length;
    take(pending.substr(start, length));
  }
  pending.erase(0, start);
}

}  // namespace

char PathListSeparator() { return ':'; }

std::string ProgramInPathEntry(const std::string& entry, const std::string& name) {
  // Relative and empty entries give no candidate, so the search does not depend on the current
  // folder.
  return entry.empty() || entry[0] != '/' ? "" : entry + "/" + name;
}

bool IsProgramFile(const std::string& path) {
  // A folder can pass the X_OK test too, hence the test for a regular file.
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         size_t maxOutput,
                         const std::function<void(const std::string&)>& errorLine) {
  std::vector<std::string> words = {path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must stay unchanged until execv. All this is built before
  // the fork because the child may not allocate.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const Descriptor nothing(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (nothing.Get() < 0)
    throw EInOutError(std::string("Cannot open /dev/null: ") + std::strerror(errno));
  Pipe output, errors, execFailure;
  // Taken before the fork: if this process ends before the child's prctl takes effect, no signal
  // comes, but getppid then differs and the child exits.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw EInOutError("Cannot run " + path + ": " + std::strerror(errno));
  if (pid == 0) {
    // Only async-signal-safe calls here. The child is killed when this process ends.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    if (dup2(nothing.Get(), 0) < 0 || dup2(output.Write.Get(), 1) < 0 ||
        dup2(errors.Write.Get(), 2) < 0)
      _exit(127);
    execv(path.c_str(), argv.data());
    const int error = errno;
    if (write(execFailure.Write.Get(), &error, sizeof error) < 0) _exit(127);
    _exit(127);
  }
  Child child(pid);
  output.Write.Close();
  errors.Write.Close();
  execFailure.Write.Close();
  // A successful execv closes the last write end, so the read gets 0 bytes; a failed one delivers
  // the child's errno.
  int error = 0;
  if (ReadSome(execFailure.Read.Get(), reinterpret_cast<char*>(&error), sizeof error) ==
      sizeof error)
    throw EInOutError("Cannot run " + path + ": " + std::strerror(error));

  ProgramResult result;
  std::string pending;
  pollfd ends[2] = {{output.Read.Get(), POLLIN, 0}, {errors.Read.Get(), POLLIN, 0}};
  char buffer[65536];
  // Both pipes are watched at once, since a child blocked on a full pipe would never close the
  // other.
  while (ends[0].fd >= 0 || ends[1].fd >= 0) {
    if (poll(ends, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(std::string("Cannot wait for ") + path + ": " + std::strerror(errno));
    }
    for (pollfd& end : ends) {
      if (end.fd < 0 || end.revents == 0) continue;
      const size_t got = ReadSome(end.fd, buffer, sizeof buffer);
      if (got == 0) {
        // poll skips negative descriptors, and the loop ends when both are -1.
        end.fd = -1;  // closed with its pipe
        continue;
      }
      if (&end == &ends[1]) {
        pending.append(buffer, got);
        TakeLines(pending, errorLine);
        continue;
      }
      // Tested before appending, so Output never exceeds the limit: with a limit of 10, 8 bytes
      // held and 3 more raise the error.
      if (result.Output.size() + got > maxOutput)
        throw EInOutError(path + " wrote more than " + std::to_string(maxOutput) +
                          " bytes on its standard output");
      result.Output.append(buffer, got);
    }
  }
  // The last line may lack a line end.
  if (!pending.empty()) errorLine(pending);
  const int status = child.Wait();
  if (WIFEXITED(status))
    result.ExitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.Ending = "killed by signal " + std::to_string(WTERMSIG(status));
  return result;
}

}  // namespace platform
