#include "engine/DecodeAhead.h"

#include <deque>
#include <utility>

#include "engine/BZip2.h"
#include "util/Exceptions.h"

namespace {

// The most of a body that waits for the helper to read it (as much as a request reads ahead of
// the pass).
constexpr size_t kLargestBodyAhead = 8 * 1024 * 1024;

// Ends a decoding ahead that is no longer wanted or would grow too large.
struct Abandoned {};

// Keeps what is written to it and records each write among the decoder's steps.
class TRecordingStream : public TStream {
 public:
  explicit TRecordingStream(TDecodedPackage& decoded) : Decoded(decoded) {}

  int32_t Read(void*, int32_t) override { throw EReadError("The stream is write-only"); }
  int32_t Write(const void* Buffer, int32_t Count) override {
    if (Decoded.Content.size() + static_cast<size_t>(Count) > kLargestDecodedAhead)
      throw Abandoned{};
    Decoded.Content.append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
    Decoded.Events.push_back({true, Count});
    return Count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override {
    return static_cast<int64_t>(Decoded.Content.size());
  }

 private:
  TDecodedPackage& Decoded;
};

}  // namespace

std::shared_ptr<TDecodedPackage> RecordDecoding(TStream& package, const std::stop_token& stop) {
  auto decoded = std::make_shared<TDecodedPackage>();
  TRecordingStream target(*decoded);
  try {
    DecompressInto(package, target, [&](TObject*) {
      if (stop.stop_requested()) throw Abandoned{};
      decoded->Events.push_back({false, package.GetPosition()});
    });
  } catch (const EBZip2Error&) {
    decoded->Error = std::current_exception();  // the package's own fault: the same every time
  } catch (...) {
    return nullptr;  // given up, or out of memory here: the pass decodes it itself
  }
  return decoded;
}

void ReplayDecoding(const TDecodedPackage& decoded, TStream& target,
                    const std::function<void(int64_t position)>& onStep) {
  size_t written = 0;
  for (const TDecodedPackage::Event& event : decoded.Events) {
    if (!event.Write) {
      onStep(event.Value);
      continue;
    }
    target.WriteBuffer(decoded.Content.data() + written, static_cast<int32_t>(event.Value));
    written += static_cast<size_t>(event.Value);
  }
  if (decoded.Error) std::rethrow_exception(decoded.Error);
}

struct TDecodeAhead::Hub {
  std::mutex Lock;
  std::condition_variable_any Changed;
  // Added and not yet reached by the helper; a job that no one holds any longer is skipped.
  std::deque<std::weak_ptr<Job>> Waiting;
  size_t DecodedBytes = 0;  // the content of the packages decoded and not yet taken or dropped
};

// The body of a job as it comes in, for the helper: a read waits until it can give all it is asked
// for or the body has ended, so that it gives what a read of the whole package file would.
class TDecodeAhead::Job::BodyStream : public TStream {
 public:
  BodyStream(Job& job, const std::stop_token& stop) : Source(job), Stop(stop) {}

  int32_t Read(void* Buffer, int32_t Count) override {
    const auto count = static_cast<size_t>(Count);
    std::unique_lock hold(Source.Shared->Lock);
    const bool ready = Source.Shared->Changed.wait(hold, Stop, [&] {
      return Source.Now != Stage::Decoding || Source.Ended || Source.Unread.Size() >= count;
    });
    if (!ready || Source.Now != Stage::Decoding) throw Abandoned{};
    const size_t done = Source.Unread.Pop(Buffer, count);
    Position += static_cast<int64_t>(done);
    return static_cast<int32_t>(done);
  }
  int32_t Write(const void*, int32_t) override { throw EWriteError("The stream is read-only"); }
  // Only tells the position: the decoder never moves it.
  int64_t Seek(int64_t, TSeekOrigin) override { return Position; }

 private:
  Job& Source;
  const std::stop_token& Stop;
  int64_t Position = 0;
};

TDecodeAhead::TDecodeAhead() : Shared(std::make_shared<Hub>()) {}

std::shared_ptr<TDecodeAhead::Job> TDecodeAhead::Add() {
  // Started with the first package: a run that installs nothing has no helper.
  if (!Helper.joinable())
    Helper = std::jthread([this](const std::stop_token& stop) { Work(stop); });
  auto job = std::make_shared<Job>(Shared);
  {
    const std::lock_guard hold(Shared->Lock);
    Shared->Waiting.push_back(job);
  }
  Shared->Changed.notify_all();
  return job;
}

void TDecodeAhead::Work(const std::stop_token& stop) {
  Hub& hub = *Shared;
  std::unique_lock hold(hub.Lock);
  for (;;) {
    // What the helper decoded waits for the pass, which takes it package by package: no more
    // than kLargestDecodedAhead of it.
    if (!hub.Changed.wait(hold, stop, [&] {
          return !hub.Waiting.empty() && hub.DecodedBytes < kLargestDecodedAhead;
        }))
      return;
    const std::shared_ptr<Job> job = hub.Waiting.front().lock();
    hub.Waiting.pop_front();
    if (!job || job->Now != Job::Stage::Waiting) continue;
    job->Now = Job::Stage::Decoding;
    hold.unlock();
    std::shared_ptr<TDecodedPackage> decoded;
    {
      Job::BodyStream body(*job, stop);
      decoded = RecordDecoding(body, stop);
    }
    hold.lock();
    // The decoder may stop before the end of the package, whose size is known once it has ended.
    if (decoded)
      hub.Changed.wait(hold, stop, [&] { return job->Ended || job->Now != Job::Stage::Decoding; });
    if (job->Now == Job::Stage::Decoding) {
      if (decoded && job->Ended) {
        decoded->PackageSize = job->Size;
        job->Result = std::move(decoded);
        job->Now = Job::Stage::Decoded;
        hub.DecodedBytes += job->Result->Content.size();
        job->Unread.Clear();
      } else {
        job->Release();
      }
    }
    hub.Changed.notify_all();
  }
}

void TDecodeAhead::Job::Append(const std::vector<char>& piece) {
  {
    const std::lock_guard hold(Shared->Lock);
    if (Now == Stage::Over) return;
    Size += static_cast<int64_t>(piece.size());
    if (Unread.Size() + piece.size() > kLargestBodyAhead) {
      Release();  // a body that the helper is this far from reading is left to the pass
    } else {
      Unread.Push(piece);
    }
  }
  Shared->Changed.notify_all();
}

void TDecodeAhead::Job::End() {
  {
    const std::lock_guard hold(Shared->Lock);
    Ended = true;
  }
  Shared->Changed.notify_all();
}

void TDecodeAhead::Job::Drop() {
  {
    const std::lock_guard hold(Shared->Lock);
    Release();
  }
  Shared->Changed.notify_all();
}

std::shared_ptr<const TDecodedPackage> TDecodeAhead::Job::Take() {
  std::shared_ptr<const TDecodedPackage> result;
  {
    std::unique_lock hold(Shared->Lock);
    Shared->Changed.wait(hold, [this] { return Now != Stage::Decoding; });
    if (Now == Stage::Decoded) result = Result;
    Release();
  }
  Shared->Changed.notify_all();
  return result;
}

bool TDecodeAhead::Job::Ready() {
  const std::lock_guard hold(Shared->Lock);
  return Now == Stage::Decoded;
}

void TDecodeAhead::Job::Release() {
  if (Now == Stage::Decoded) Shared->DecodedBytes -= Result->Content.size();
  Now = Stage::Over;
  Unread.Clear();
  Result.reset();
}
