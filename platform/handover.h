#pragma once

#include <functional>
#include <memory>

namespace platform {

// Runs procedures on the thread that created it (the window thread) for other threads. The
// caller of Run waits until its procedure has run there; an exception that the procedure
// raised is raised again in the caller.
class HandOver {
 public:
  HandOver();
  ~HandOver();
  HandOver(const HandOver&) = delete;
  HandOver& operator=(const HandOver&) = delete;

  void Run(const std::function<void()>& procedure);
  // The window thread's loop where no message loop of a window runs (tests, tools): runs
  // handed-over procedures until Quit is called from any thread.
  void Serve();
  void Quit();

 private:
  struct State;
  std::unique_ptr<State> Shared;
};

}  // namespace platform
