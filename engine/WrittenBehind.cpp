/*
 * Passes blocks from a producing caller to one helper thread that writes and digests them in
 * order. Write queues copies under Lock, WriteQueued takes them off, and Changed wakes the side
 * that waits for data, for room or for the end. Finish lets the queue drain, joins the helper and
 * only then reads Context and closes Handle, while the destructor drops what is still queued.
 */
#include "engine/WrittenBehind.h"

#include <utility>

#include "platform/error.h"
#include "util/Exceptions.h"

TWrittenBehind::TWrittenBehind(const std::string& path)
    : Path(path), Handle(path, platform::FileMode::CreateExclusive) {
  if (!Handle.IsOpen())
    throw EFCreateError("Cannot create file \"" + path + "\". " + platform::LastErrorMessage());
  Helper = std::thread([this] { WriteQueued(); });
}

TWrittenBehind::~TWrittenBehind() {
  // Finish has joined the helper already, even when it raised afterwards.
  if (!Helper.joinable()) return;
  {
    const std::lock_guard hold(Lock);
    Closing = true;
    Queued.clear();
  }
  Changed.notify_all();
  Helper.join();
}

int32_t TWrittenBehind::Read(void*, int32_t) { throw EReadError("The stream is write-only"); }

int64_t TWrittenBehind::Seek(int64_t, TSeekOrigin) {
  throw EStreamError("The stream is write-only");
}

int32_t TWrittenBehind::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  const auto bytes = static_cast<size_t>(Count);
  std::vector<char> copy(static_cast<const char*>(Buffer),
                         static_cast<const char*>(Buffer) + bytes);
  {
    std::unique_lock hold(Lock);
    Changed.wait(hold, [&] { return Waiting + bytes <= kWrittenBehindBytes || !Failure.empty(); });
    ThrowFailure();
    Queued.push_back(std::move(copy));
    Waiting += bytes;
  }
  Changed.notify_all();
  return Count;
}

TMD5Digest TWrittenBehind::Finish() {
  {
    const std::lock_guard hold(Lock);
    Closing = true;
  }
  Changed.notify_all();
  Helper.join();
  ThrowFailure();  // the helper is gone: nothing else holds Lock
  if (!Handle.Close())
    throw EInOutError("Cannot close \"" + Path + "\": " + platform::LastErrorMessage());
  return Context.Final();
}

void TWrittenBehind::WriteQueued() {
  std::unique_lock hold(Lock);
  for (;;) {
    Changed.wait(hold, [this] { return !Queued.empty() || Closing; });
    // Closing alone does not end the loop: blocks still queued are written first.
    if (Queued.empty()) return;
    const std::vector<char> block = std::move(Queued.front());
    Queued.pop_front();
    // Unlocked during the write, so that the caller can queue more; Handle and Context are used by
    // the helper alone until it is joined.
    hold.unlock();
    const auto size = static_cast<int32_t>(block.size());
    const bool written = Handle.Write(block.data(), size) == size;
    const std::string reason = written ? "" : platform::LastErrorMessage();
    if (written) Context.Update(block.data(), block.size());
    hold.lock();
    // Lowered only now, so a block being written still counts against the limit.
    Waiting -= block.size();
    if (!written) {
      Failure = "Cannot write \"" + Path + "\": " + reason;
      Queued.clear();
      Changed.notify_all();
      return;
    }
    Changed.notify_all();
  }
}

void TWrittenBehind::ThrowFailure() {
  if (!Failure.empty()) throw EInOutError(Failure);
}
