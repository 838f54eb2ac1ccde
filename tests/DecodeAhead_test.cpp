#include "engine/DecodeAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <new>
#include <thread>

#include "engine/BZip2.h"
#include "tests/TestFiles.h"
#include "util/Exceptions.h"

namespace {

using Trace = std::vector<std::string>;

// Keeps what is written to it and notes each write in a trace.
class TTracingStream : public TStream {
 public:
  explicit TTracingStream(Trace& trace) : Steps(trace) {}
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* Buffer, int32_t Count) override {
    Content.append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
    Steps.push_back("write " + std::to_string(Count));
    return Count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(Content.size()); }

  std::string Content;

 private:
  Trace& Steps;
};

// The trace of a decoding: its steps and writes in order, then its end or its error.
Trace TraceOf(const std::function<void(TStream& target, Trace& trace)>& decode,
              std::string* content = nullptr) {
  Trace trace;
  TTracingStream target(trace);
  try {
    decode(target, trace);
    trace.push_back("end");
  } catch (const Exception& e) {
    trace.push_back("error " + e.Message);
  }
  if (content) *content = target.Content;
  return trace;
}

// What the extraction does with package, decoding it from a stream.
Trace DecodedInPlace(const std::string& package, std::string* content = nullptr) {
  return TraceOf(
      [&](TStream& target, Trace& trace) {
        TBytesStream source(package);
        DecompressInto(source, target, [&](TObject*) {
          trace.push_back("step " + std::to_string(source.GetPosition()));
        });
      },
      content);
}

Trace Replayed(const TDecodedPackage& decoded, std::string* content = nullptr) {
  return TraceOf(
      [&](TStream& target, Trace& trace) {
        ReplayDecoding(decoded, target, [&](int64_t position) {
          trace.push_back("step " + std::to_string(position));
        });
      },
      content);
}

bool WaitUntil(const std::function<bool()>& holds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Fill(TDecodeAhead::Job& job, const std::string& body) {
  for (size_t at = 0; at < body.size(); at += 65536) {
    const auto from = body.begin() + static_cast<std::ptrdiff_t>(at);
    job.Append(std::vector<char>(from, from + std::min<std::ptrdiff_t>(65536, body.end() - from)));
  }
}

TEST(DecodeAheadTest, AReplayDoesWhatDecodingInPlaceDoes) {
  const std::string random = Compress(PseudoRandomBytes(300000, 1));
  const struct {
    const char* name;
    std::string package;
  } cases[] = {
      {"several reads of the package", random},
      {"several writes per read", Compress(std::string(3000000, 'a') + "end")},
      {"many small blocks", Compress(PseudoRandomBytes(250000, 2), 1)},
      {"empty content", Compress("")},
      {"empty package", ""},
      {"no bzip2 stream", "<html>gone</html>"},
      {"cut short", random.substr(0, random.size() / 2)},
      {"cut in the end marker", random.substr(0, random.size() - 4)},
      {"bytes after the stream", Compress("short") + "more"},
  };
  for (const auto& c : cases) {
    std::string inPlace;
    const Trace expected = DecodedInPlace(c.package, &inPlace);
    TBytesStream source(c.package);
    const auto decoded = RecordDecoding(source, std::stop_token());
    ASSERT_NE(decoded, nullptr) << c.name;
    std::string replayed;
    EXPECT_EQ(Replayed(*decoded, &replayed), expected) << c.name;
    EXPECT_TRUE(replayed == inPlace) << c.name;
  }
  EXPECT_GT(DecodedInPlace(random).size(), 8u);  // the table reaches past one step
}

TEST(DecodeAheadTest, APackageTooLargeOrNoLongerWantedIsNotDecoded) {
  const auto decoded = [](const std::string& package, const std::stop_token& stop) {
    TBytesStream source(package);
    return RecordDecoding(source, stop);
  };
  EXPECT_EQ(decoded(Compress(std::string(kLargestDecodedAhead + 1, '\0')), {}), nullptr);
  EXPECT_NE(decoded(Compress(std::string(kLargestDecodedAhead, '\0')), {}), nullptr);
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(decoded(Compress("x"), stopped.get_token()), nullptr);
  // A failure that is not the package's own (here, of the memory) leaves it to the pass, which
  // may well decode it.
  struct TFailingStream : TBytesStream {
    using TBytesStream::TBytesStream;
    int32_t Read(void*, int32_t) override { throw std::bad_alloc(); }
  };
  const std::string package = Compress("x");
  TFailingStream failing(package);
  EXPECT_EQ(RecordDecoding(failing, {}), nullptr);
}

TEST(DecodeAheadTest, PackagesAreDecodedInOrderWhileLittleWaitsForThePass) {
  const size_t large = 20 * 1024 * 1024;  // two of them hold more than may wait
  const std::string contents[] = {PseudoRandomBytes(200000, 3), std::string(large, 'a'),
                                  std::string(large, 'b'), "fourth"};
  TDecodeAhead ahead;
  std::vector<std::shared_ptr<TDecodeAhead::Job>> jobs;
  for (size_t i = 0; i < std::size(contents); ++i) jobs.push_back(ahead.Add());
  // The first is decoded as its body comes in; it is ready only once the body has ended.
  const std::string first = Compress(contents[0]);
  Fill(*jobs[0], first.substr(0, 100000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Fill(*jobs[0], first.substr(100000));
  for (size_t i = 1; i < jobs.size(); ++i) {
    Fill(*jobs[i], Compress(contents[i]));
    jobs[i]->End();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(jobs[0]->Ready());
  EXPECT_FALSE(jobs[1]->Ready());
  jobs[0]->End();
  ASSERT_TRUE(WaitUntil([&] { return jobs[2]->Ready(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(jobs[3]->Ready());  // more than may wait for the pass is decoded already
  const auto decoded = jobs[0]->Take();
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->PackageSize, static_cast<int64_t>(first.size()));
  std::string content;
  EXPECT_EQ(Replayed(*decoded, &content).back(), "end");
  EXPECT_TRUE(content == contents[0]);
  EXPECT_EQ(jobs[0]->Take(), nullptr);  // taken once
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(jobs[3]->Ready());

  jobs[1]->Drop();  // the pass ended before it: what waits is less, and the helper goes on
  ASSERT_TRUE(WaitUntil([&] { return jobs[3]->Ready(); }));
  for (size_t i : {2u, 3u}) {
    Replayed(*jobs[i]->Take(), &content);
    EXPECT_TRUE(content == contents[i]) << i;
  }
}

TEST(DecodeAheadTest, WhatTheHelperHasNotReachedIsLeftToThePass) {
  TDecodeAhead ahead;
  const auto waiting = ahead.Add();  // its body is still coming in: the helper waits for it
  waiting->Append({'B', 'Z', 'h'});
  const auto reached = ahead.Add();
  Fill(*reached, Compress("reached first by the pass"));
  reached->End();
  EXPECT_EQ(reached->Take(), nullptr);

  const auto large = ahead.Add();  // more than a request keeps ahead waits for the helper
  Fill(*large, std::string(8 * 1024 * 1024 + 1, 'x'));
  large->End();
  EXPECT_EQ(large->Take(), nullptr);

  const auto unread = ahead.Add();
  Fill(*unread, Compress("never ends"));
  // The helper is stopped while it waits for a body: the end of the test shows it does not hang.
}

}  // namespace
