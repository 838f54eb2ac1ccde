#include "engine/BodyAhead.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "util/PieceQueue.h"

namespace {

constexpr uint32_t kRead = 64 * 1024;
// The reader threads: as many as the install pass keeps requests open, and two more for the
// requests it opens on its own (a mirror's, one opened afresh). A reader that the network holds
// forever (under Wine) keeps its thread; the process's exit ends it.
constexpr size_t kMostReaders = 8;

// The process's reader threads, started as they are needed and kept for the next requests.
class TReaders {
 public:
  static TReaders& Pool() {
    static TReaders* const pool = new TReaders;  // never destroyed: its threads may outlive main
    return *pool;
  }

  // Raises when no thread is free and none can be started.
  void Run(std::function<void()> job) {
    std::unique_lock hold(Lock);
    Jobs.push_back(std::move(job));
    if (Idle >= Jobs.size() || Threads == kMostReaders) {
      hold.unlock();
      Work.notify_one();
      return;
    }
    try {
      std::thread([this] { Serve(); }).detach();
      ++Threads;
    } catch (...) {
      Jobs.pop_back();
      throw;
    }
  }

 private:
  void Serve() {
    std::unique_lock hold(Lock);
    for (;;) {
      ++Idle;
      Work.wait(hold, [this] { return !Jobs.empty(); });
      --Idle;
      std::function<void()> job = std::move(Jobs.front());
      Jobs.pop_front();
      hold.unlock();
      job();
      job = nullptr;  // what it holds goes before the thread waits again
      hold.lock();
    }
  }

  std::mutex Lock;
  std::condition_variable Work;
  std::deque<std::function<void()>> Jobs;
  size_t Threads = 0;
  size_t Idle = 0;
};

}  // namespace

struct TBodyAhead::Shared {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Known = false;  // whether the URL's opening has an outcome
  bool Opened = false;
  bool Ended = false;
  bool Dropped = false;
  int64_t Start = -1;
  int64_t FileSize = -1;
  TPieceQueue Buffered;

  // Never raises: a reader that fails (out of memory) ends the body, as one that broke off.
  void ReadBody(platform::ISystem& system, const std::string& url, int64_t from,
                int64_t largest) noexcept {
    try {
      Fetch(system, url, from, largest);
    } catch (...) {
      {
        const std::lock_guard hold(Lock);
        Known = Ended = true;
      }
      Changed.notify_all();
    }
  }

  void Fetch(platform::ISystem& system, const std::string& url, int64_t from, int64_t largest) {
    {
      const std::lock_guard hold(Lock);
      if (Dropped) return;  // before its turn came
    }
    const std::unique_ptr<platform::IHttpBody> request = system.Fetch(url, from);
    const int64_t start = request->Start();
    const int64_t fileSize = request->FileSize();
    {
      const std::lock_guard hold(Lock);
      Known = true;
      Opened = request->IsOpen();
      Ended = !Opened;
      Start = start;
      FileSize = fileSize;
    }
    Changed.notify_all();
    int64_t left = std::max<int64_t>(largest - std::max<int64_t>(start, 0), 0) + 1;
    while (Opened) {
      {
        std::unique_lock hold(Lock);
        Changed.wait(hold, [this] {
          return Dropped || Buffered.Size() < static_cast<size_t>(kReadAheadBytes);
        });
        if (Dropped) return;
      }
      std::vector<char> piece(static_cast<size_t>(std::min<int64_t>(kRead, left)));
      if (!piece.empty())
        piece.resize(request->Read(piece.data(), static_cast<uint32_t>(piece.size())));
      left -= static_cast<int64_t>(piece.size());
      {
        const std::lock_guard hold(Lock);
        if (Dropped) return;  // its buffer is gone already
        Ended = piece.empty();
        Buffered.Push(std::move(piece));
      }
      Changed.notify_all();
      if (Ended) return;
    }
  }
};

TBodyAhead::TBodyAhead(platform::ISystem& system, const std::string& url, int64_t from,
                       int64_t largest)
    : State(std::make_shared<Shared>()), Offset(from) {
  // The reader shares the state, so that a read the network holds keeps nothing of ours waiting.
  TReaders::Pool().Run([state = State, &system, url, from, largest] {
    state->ReadBody(system, url, from, largest);
  });
}

TBodyAhead::~TBodyAhead() {
  TPieceQueue unread;
  {
    const std::lock_guard hold(State->Lock);
    State->Dropped = true;
    std::swap(unread, State->Buffered);
  }
  State->Changed.notify_all();
}

bool TBodyAhead::IsOpen() {
  std::unique_lock hold(State->Lock);
  State->Changed.wait_for(hold, kSilenceLimit, [this] { return State->Known; });
  return State->Opened;
}

int64_t TBodyAhead::Start() {
  const std::lock_guard hold(State->Lock);
  return State->Start;
}

int64_t TBodyAhead::FileSize() {
  const std::lock_guard hold(State->Lock);
  return State->FileSize;
}

uint32_t TBodyAhead::Read(void* buffer, uint32_t count) {
  Shared& s = *State;
  std::unique_lock hold(s.Lock);
  if (!s.Changed.wait_for(hold, kSilenceLimit, [&] { return s.Buffered.Size() > 0 || s.Ended; }))
    return 0;  // nothing for too long: the body broke off
  const auto ahead = static_cast<size_t>(kReadAheadBytes);
  const bool full = s.Buffered.Size() >= ahead;
  const auto done = static_cast<uint32_t>(s.Buffered.Pop(buffer, count));
  // The reader waits only on a full buffer: wake it when this read made room, not on every read.
  const bool madeRoom = full && s.Buffered.Size() < ahead;
  hold.unlock();
  if (madeRoom) s.Changed.notify_all();
  return done;
}
