#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/md5.h"
#include "platform/file.h"
#include "util/Stream.h"

// At most this many bytes wait for the helper.
inline constexpr size_t kWrittenBehindBytes = 2 * 1024 * 1024;

// A file created (or emptied) and written by a helper thread, which also digests its content,
// while the caller goes on producing it: Write queues a copy of the bytes and returns at once
// unless kWrittenBehindBytes are still waiting. A write the system refuses raises
// EInOutError at the caller's next Write, or at Finish.
class TWrittenBehind : public TStream {
 public:
  explicit TWrittenBehind(const std::string& path);
  // What was not written yet is not written.
  ~TWrittenBehind() override;
  TWrittenBehind(const TWrittenBehind&) = delete;
  TWrittenBehind& operator=(const TWrittenBehind&) = delete;

  int32_t Read(void* Buffer, int32_t Count) override;  // raises: the stream is write-only
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;  // raises
  // Waits until every byte is written, closes the file and returns the digest of its content.
  TMD5Digest Finish();

 private:
  void WriteQueued();   // the helper's loop
  void ThrowFailure();  // when the helper failed; with Lock held

  const std::string Path;
  platform::File Handle;
  TMD5Context Context;
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<std::vector<char>> Queued;  // guarded by Lock
  size_t Waiting = 0;                    // bytes queued or being written; guarded by Lock
  bool Closing = false;                  // guarded by Lock
  std::string Failure;                   // guarded by Lock
  std::thread Helper;                    // last: started once the members it uses are there
};
