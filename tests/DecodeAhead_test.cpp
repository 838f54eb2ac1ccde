#include "engine/DecodeAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
Trace TraceOf(const std::function<bool(TStream& target, Trace& trace)>& decode,
              std::string* content = nullptr) {
  Trace trace;
  TTracingStream target(trace);
  try {
    trace.push_back(decode(target, trace) ? "whole" : "not whole");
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
        return DecompressInto(source, target, [&](TObject*) {
          trace.push_back("step " + std::to_string(source.GetPosition()));
        });
      },
      content);
}

Trace Replayed(const TDecodedPackage& decoded, std::string* content = nullptr) {
  return TraceOf(
      [&](TStream& target, Trace& trace) {
        return ReplayDecoding(decoded, target, [&](int64_t position) {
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
  for (size_t at = 0; at < body.size(); at += 65536)
    job.Append(body.data() + at, std::min<size_t>(65536, body.size() - at));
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
      {"bytes after the stream", Compress("short") + "more"},
  };
  for (const auto& c : cases) {
    std::string inPlace;
    const Trace expected = DecodedInPlace(c.package, &inPlace);
    const auto decoded = DecodeInMemory(c.package, std::stop_token());
    ASSERT_NE(decoded, nullptr) << c.name;
    EXPECT_EQ(decoded->PackageSize, static_cast<int64_t>(c.package.size())) << c.name;
    std::string replayed;
    EXPECT_EQ(Replayed(*decoded, &replayed), expected) << c.name;
    EXPECT_TRUE(replayed == inPlace) << c.name;
  }
  EXPECT_GT(DecodedInPlace(random).size(), 8u);  // the table reaches past one step
}

TEST(DecodeAheadTest, APackageTooLargeOrNoLongerWantedIsNotDecoded) {
  const std::string large = Compress(std::string(kLargestDecodedAhead + 1, '\0'));
  EXPECT_EQ(DecodeInMemory(large, std::stop_token()), nullptr);
  EXPECT_NE(DecodeInMemory(Compress(std::string(kLargestDecodedAhead, '\0')), std::stop_token()),
            nullptr);
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(DecodeInMemory(Compress("x"), stopped.get_token()), nullptr);
}

TEST(DecodeAheadTest, PackagesAreDecodedInOrderNoFurtherThanOneAhead) {
  const std::string contents[] = {PseudoRandomBytes(200000, 3), "second", "third"};
  TDecodeAhead ahead;
  std::vector<std::shared_ptr<TDecodeAhead::Job>> jobs;
  for (const std::string& content : contents) {
    jobs.push_back(ahead.Add());
    Fill(*jobs.back(), Compress(content));
    jobs.back()->End();
  }
  ASSERT_TRUE(WaitUntil([&] { return jobs[0]->Ready(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(jobs[1]->Ready());  // the first waits to be taken: no second is decoded yet
  const auto first = jobs[0]->Take();
  ASSERT_NE(first, nullptr);
  std::string content;
  EXPECT_EQ(Replayed(*first, &content).back(), "whole");
  EXPECT_TRUE(content == contents[0]);
  EXPECT_EQ(jobs[0]->Take(), nullptr);  // taken once

  ASSERT_TRUE(WaitUntil([&] { return jobs[1]->Ready(); }));
  jobs[1]->Drop();  // the pass ended before it: the helper goes on
  ASSERT_TRUE(WaitUntil([&] { return jobs[2]->Ready(); }));
  Replayed(*jobs[2]->Take(), &content);
  EXPECT_EQ(content, "third");
}

TEST(DecodeAheadTest, WhatTheHelperHasNotReachedIsLeftToThePass) {
  TDecodeAhead ahead;
  const auto waiting = ahead.Add();  // its body is still coming in: the helper waits for it
  waiting->Append("BZh", 3);
  const auto reached = ahead.Add();
  Fill(*reached, Compress("reached first by the pass"));
  reached->End();
  EXPECT_EQ(reached->Take(), nullptr);

  const auto large = ahead.Add();  // more than a request keeps ahead: never kept whole
  Fill(*large, std::string(8 * 1024 * 1024 + 1, 'x'));
  large->End();
  EXPECT_EQ(large->Take(), nullptr);

  const auto unread = ahead.Add();
  Fill(*unread, Compress("never ends"));
  // The helper is stopped while it waits for a body: the end of the test shows it does not hang.
}

}  // namespace
