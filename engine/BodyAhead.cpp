#include "engine/BodyAhead.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "util/PieceQueue.h"

namespace {

constexpr uint32_t kRead = 64 * 1024;
// What the reader keeps ahead of the caller: about a second of a fast player's line.
constexpr size_t kAhead = 8 * 1024 * 1024;

}  // namespace

struct TBodyAhead::Shared {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Known = false;  // whether the URL's opening has an outcome
  bool Opened = false;
  bool Ended = false;
  bool Dropped = false;
  std::shared_ptr<TDecodeAhead::Job> Decoding;  // none: the body is not decoded ahead
  TPieceQueue Buffered;

  void ReadBody(const std::string& url, int64_t largest) {
    {
      const std::lock_guard hold(Lock);
      if (Dropped) return;  // before anyone waited for it
    }
    platform::HttpGet request(url);
    if (Decoding && !request.IsOpen()) Decoding->Drop();
    {
      const std::lock_guard hold(Lock);
      Known = true;
      Opened = request.IsOpen();
      Ended = !Opened;
    }
    Changed.notify_all();
    int64_t left = std::max<int64_t>(largest, 0) + 1;
    while (Opened) {
      {
        std::unique_lock hold(Lock);
        Changed.wait(hold, [this] { return Dropped || Buffered.Size() < kAhead; });
        if (Dropped) return;
      }
      std::vector<char> piece(static_cast<size_t>(std::min<int64_t>(kRead, left)));
      if (!piece.empty())
        piece.resize(request.Read(piece.data(), static_cast<uint32_t>(piece.size())));
      left -= static_cast<int64_t>(piece.size());
      // The decoding has the whole body before a reader of it sees its end.
      if (Decoding) piece.empty() ? Decoding->End() : Decoding->Append(piece);
      {
        const std::lock_guard hold(Lock);
        Ended = piece.empty();
        Buffered.Push(std::move(piece));
      }
      Changed.notify_all();
      if (Ended) return;
    }
  }
};

TBodyAhead::TBodyAhead(const std::string& url, int64_t largest,
                       std::shared_ptr<TDecodeAhead::Job> decoding)
    : State(std::make_shared<Shared>()) {
  State->Decoding = std::move(decoding);
  // The thread shares the state, so that a read the network holds keeps nothing of ours waiting.
  std::thread([state = State, url, largest] { state->ReadBody(url, largest); }).detach();
}

TBodyAhead::~TBodyAhead() {
  if (State->Decoding) State->Decoding->Drop();
  {
    const std::lock_guard hold(State->Lock);
    State->Dropped = true;
  }
  State->Changed.notify_all();
}

bool TBodyAhead::IsOpen() {
  std::unique_lock hold(State->Lock);
  State->Changed.wait(hold, [this] { return State->Known; });
  return State->Opened;
}

uint32_t TBodyAhead::Read(void* buffer, uint32_t count) {
  Shared& s = *State;
  std::unique_lock hold(s.Lock);
  s.Changed.wait(hold, [&] { return s.Buffered.Size() > 0 || s.Ended; });
  const bool full = s.Buffered.Size() >= kAhead;
  const auto done = static_cast<uint32_t>(s.Buffered.Pop(buffer, count));
  // The reader waits only on a full buffer: wake it when this read made room, not on every read.
  const bool madeRoom = full && s.Buffered.Size() < kAhead;
  hold.unlock();
  if (madeRoom) s.Changed.notify_all();
  return done;
}

std::shared_ptr<const TDecodedPackage> TBodyAhead::TakeDecoded() {
  return State->Decoding ? State->Decoding->Take() : nullptr;
}
