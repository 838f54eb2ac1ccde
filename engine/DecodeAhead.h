#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "util/PieceQueue.h"
#include "util/Stream.h"

// What the extraction of a package does, worked out from its bytes: in order, each decoder step
// with the package position it had read to, and each write of decoded bytes; then the error that
// the decoder raised after the last of them, if any.
struct TDecodedPackage {
  struct Event {
    bool Write;  // a write of Value decoded bytes; else a decoder step at package position Value
    int64_t Value;
  };
  int64_t PackageSize = 0;
  std::string Content;
  std::vector<Event> Events;
  std::exception_ptr Error;
};

// The decoded content that one package may grow to when it is decoded ahead; a larger one is left
// to the extraction, which writes it to disk as it decodes.
constexpr size_t kLargestDecodedAhead = 32 * 1024 * 1024;

// Decodes package as DecompressInto would, and records what it does (all but PackageSize). None
// when the content grows beyond kLargestDecodedAhead, stop is requested first, or anything but
// the decoder fails.
std::shared_ptr<TDecodedPackage> RecordDecoding(TStream& package, const std::stop_token& stop);
// Does what decoded records on target, calling onStep(position) at each decoder step; raises the
// decoder's error.
void ReplayDecoding(const TDecodedPackage& decoded, TStream& target,
                    const std::function<void(int64_t position)>& onStep);

// Decodes the install pass's packages on a core of its own while the pass works on the entries
// before them: in list order, each as its body comes in, while what it decoded and the pass has
// not taken yet holds less than kLargestDecodedAhead.
class TDecodeAhead {
 public:
  class Job;
  TDecodeAhead();
  TDecodeAhead(const TDecodeAhead&) = delete;
  TDecodeAhead& operator=(const TDecodeAhead&) = delete;

  // The next package's decoding, behind those added before.
  std::shared_ptr<Job> Add();

 private:
  struct Hub;
  void Work(const std::stop_token& stop);

  std::shared_ptr<Hub> Shared;
  std::jthread Helper;  // last: stopped and joined before the hub goes
};

// One package's decoding: its body's reader fills it, the helper decodes it, the pass takes it.
class TDecodeAhead::Job {
 public:
  explicit Job(std::shared_ptr<Hub> hub) : Shared(std::move(hub)) {}

  // The body's reader: a piece of the body, and its end.
  void Append(const std::vector<char>& piece);
  void End();
  // No one will take it: the request was dropped or could not be opened.
  void Drop();
  // The pass, once it has read the body to its end: the package decoded, waiting for a decoding
  // under way; none when the pass must decode it itself.
  std::shared_ptr<const TDecodedPackage> Take();
  // Whether the helper has decoded it and it waits to be taken.
  bool Ready();

 private:
  friend class TDecodeAhead;
  class BodyStream;
  enum class Stage { Waiting, Decoding, Decoded, Over };
  // Ends the job and lets its content go, under the hub's lock.
  void Release();

  std::shared_ptr<Hub> Shared;
  Stage Now = Stage::Waiting;
  TPieceQueue Unread;  // what the helper has not read of the body yet
  int64_t Size = 0;
  bool Ended = false;
  std::shared_ptr<const TDecodedPackage> Result;
};
