#include "engine/DecodeAhead.h"

#include <deque>
#include <utility>

#include "engine/BZip2.h"
#include "util/Exceptions.h"

namespace {

// A package body larger than this is not kept for decoding ahead (as much as a request reads
// ahead of the pass).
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

std::shared_ptr<const TDecodedPackage> DecodeInMemory(const std::string& package,
                                                      const std::stop_token& stop) {
  auto decoded = std::make_shared<TDecodedPackage>();
  decoded->PackageSize = static_cast<int64_t>(package.size());
  TBytesStream source(package);
  TRecordingStream target(*decoded);
  try {
    decoded->Whole = DecompressInto(source, target, [&](TObject*) {
      if (stop.stop_requested()) throw Abandoned{};
      decoded->Events.push_back({false, source.GetPosition()});
    });
  } catch (const Abandoned&) {
    return nullptr;
  } catch (...) {
    decoded->Error = std::current_exception();
  }
  return decoded;
}

bool ReplayDecoding(const TDecodedPackage& decoded, TStream& target,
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
  return decoded.Whole;
}

struct TDecodeAhead::Hub {
  std::mutex Lock;
  std::condition_variable_any Changed;
  // Added and not yet reached by the helper; a job that no one holds any longer is skipped.
  std::deque<std::weak_ptr<Job>> Waiting;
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
    if (!hub.Changed.wait(hold, stop, [&] { return !hub.Waiting.empty(); })) return;
    const std::shared_ptr<Job> job = hub.Waiting.front().lock();
    hub.Waiting.pop_front();
    if (!job) continue;
    if (!hub.Changed.wait(hold, stop, [&] { return job->Now != Job::Stage::Filling; })) return;
    if (job->Now != Job::Stage::Whole) continue;
    job->Now = Job::Stage::Decoding;
    const std::string body = std::move(job->Body);
    hold.unlock();
    std::shared_ptr<const TDecodedPackage> decoded = DecodeInMemory(body, stop);
    hold.lock();
    if (job->Now == Job::Stage::Decoding) {
      job->Result = std::move(decoded);
      job->Now = job->Result ? Job::Stage::Decoded : Job::Stage::Over;
    }
    hub.Changed.notify_all();
    // One decoded package waiting for the pass is enough: it takes them one by one.
    if (!hub.Changed.wait(hold, stop, [&] { return job->Now != Job::Stage::Decoded; })) return;
  }
}

void TDecodeAhead::Job::Append(const char* bytes, size_t count) {
  const std::lock_guard hold(Shared->Lock);
  if (Now != Stage::Filling) return;
  if (Body.size() + count <= kLargestBodyAhead) {
    Body.append(bytes, count);
    return;
  }
  Now = Stage::Over;
  std::string().swap(Body);
  Shared->Changed.notify_all();
}

void TDecodeAhead::Job::End() {
  {
    const std::lock_guard hold(Shared->Lock);
    if (Now == Stage::Filling) Now = Stage::Whole;
  }
  Shared->Changed.notify_all();
}

void TDecodeAhead::Job::Drop() {
  {
    const std::lock_guard hold(Shared->Lock);
    Now = Stage::Over;
    std::string().swap(Body);
    Result.reset();
  }
  Shared->Changed.notify_all();
}

std::shared_ptr<const TDecodedPackage> TDecodeAhead::Job::Take() {
  std::shared_ptr<const TDecodedPackage> result;
  {
    std::unique_lock hold(Shared->Lock);
    Shared->Changed.wait(hold, [this] { return Now != Stage::Decoding; });
    if (Now == Stage::Decoded) result = std::move(Result);
    Now = Stage::Over;
    std::string().swap(Body);
  }
  Shared->Changed.notify_all();
  return result;
}

bool TDecodeAhead::Job::Ready() {
  const std::lock_guard hold(Shared->Lock);
  return Now == Stage::Decoded;
}
