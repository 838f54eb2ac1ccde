/*
 * Fetches files from a live test server through platform::HttpGet and checks what the caller gets
 * to see: whether the get opened, the sizes and bytes of its reads, and the headers. A test writes
 * its file into the scratch folder before it makes the get, since the URL leads into that folder.
 * A path prefix such as _cut/1500/ makes the server misbehave on the same file. A broken transfer
 * shows as a read of 0, just like a normal end.
 */
#include "platform/http.h"

#include <gtest/gtest.h>

#include "tests/TestFiles.h"

namespace {

class HttpTest : public testing::Test {
 protected:
  // URL of a file of the scratch folder on the test server, behind an optional misbehaviour.
  std::string Url(const std::string& name, const std::string& misbehaviour = "") {
    return TestServerUrl() + misbehaviour + Dir.Name() + "/" + name;
  }

  // The sizes of the reads of at most 1024 bytes that fetch the body, and the body.
  static std::vector<uint32_t> ReadAll(platform::HttpGet& get, std::string& body) {
    std::vector<uint32_t> sizes;
    char buffer[1024];
    for (;;) {
      const uint32_t n = get.Read(buffer, sizeof buffer);
      sizes.push_back(n);
      // The closing 0 is recorded too, so an empty body gives {0} and not an empty list.
      if (n == 0) return sizes;
      body.append(buffer, n);
    }
  }

  ScratchDir Dir;
};

TEST_F(HttpTest, ReadsTheBodyInPiecesOfTheSizeAsked) {
  const std::string file = PseudoRandomBytes(2500, 1);
  WriteFileBytes(Dir / "f.bz2", file);
  for (const char* misbehaviour : {"", "_chunks/100/", "_slow/5/"}) {
    platform::HttpGet get(Url("f.bz2", misbehaviour));
    ASSERT_TRUE(get.IsOpen()) << misbehaviour;
    std::string body;
    // However the server spaces out the body, a read must fill its buffer until the last piece:
    // 2500 = 1024 + 1024 + 452, then 0 for the end.
    EXPECT_EQ(ReadAll(get, body), (std::vector<uint32_t>{1024, 1024, 452, 0})) << misbehaviour;
    EXPECT_TRUE(body == file) << misbehaviour;
    EXPECT_EQ(get.Read(&body[0], 1), 0u);
  }
}

TEST_F(HttpTest, AnErrorPageIsABodyLikeAnyOther) {
  for (const char* misbehaviour : {"", "_status/500/"}) {
    platform::HttpGet get(Url("missing.bz2", misbehaviour));
    // An answer with an error status still counts as open, so IsOpen alone does not tell a missing
    // file from a served one.
    ASSERT_TRUE(get.IsOpen()) << misbehaviour;
    std::string body;
    ReadAll(get, body);
    EXPECT_NE(body.find("<html>"), std::string::npos) << misbehaviour;
  }
}

TEST_F(HttpTest, AnEmptyBodyEndsAtOnce) {
  WriteFileBytes(Dir / "empty", "");
  platform::HttpGet get(Url("empty"));
  ASSERT_TRUE(get.IsOpen());
  std::string body;
  EXPECT_EQ(ReadAll(get, body), std::vector<uint32_t>{0});
}

TEST_F(HttpTest, ABodyCutShortEndsWhereItBrokeOff) {
  const std::string file = PseudoRandomBytes(5000, 2);
  WriteFileBytes(Dir / "f.bz2", file);
  platform::HttpGet get(Url("f.bz2", "_cut/1500/"));
  ASSERT_TRUE(get.IsOpen());
  std::string body;
  ReadAll(get, body);
  // The reads end with 0 as after a whole body, though 3500 of the 5000 bytes are lacking.
  EXPECT_TRUE(body == file.substr(0, 1500)) << body.size();
}

TEST_F(HttpTest, ARefusedConnectionCannotBeOpened) {
  platform::HttpGet get("http://127.0.0.1:1/f.bz2");  // nothing listens on port 1
  EXPECT_FALSE(get.IsOpen());
  char byte;
  EXPECT_EQ(get.Read(&byte, 1), 0u);
}

TEST_F(HttpTest, AConnectionResetBeforeAnswerGivesNoBody) {
  // libcurl (and Windows) report it as not opened; Wine's WinINet as opened with no body.
  WriteFileBytes(Dir / "f.bz2", "x");
  platform::HttpGet get(Url("f.bz2", "_reset/"));
  std::string body;
  ReadAll(get, body);
  EXPECT_EQ(body, "");
}

TEST_F(HttpTest, TellsAResponseHeaderByItsNameInAnyCase) {
  WriteFileBytes(Dir / "f.bz2", "12345");
  platform::HttpGet file(Url("f.bz2"));
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(file.Header("content-length"), "5");
  EXPECT_EQ(file.Header("X-Not-Sent"), "");
  std::string body;
  ReadAll(file, body);
  EXPECT_EQ(body, "12345");  // asking for headers takes nothing of the body
  platform::HttpGet page(Url("missing.bz2"));
  ASSERT_TRUE(page.IsOpen());
  EXPECT_EQ(page.Header("Cache-Control"), "");
  EXPECT_EQ(page.Header("Content-Type"), "text/html");
}

TEST_F(HttpTest, NamesItselfTarnwick) {
  WriteFileBytes(Dir / "agent", "x");
  const ServerRequests requests(Dir);
  {
    platform::HttpGet get(Url("agent"));
    ASSERT_TRUE(get.IsOpen());
  }
  // The single entry also shows that one get asks the server once.
  EXPECT_EQ(requests.Since(), std::vector<std::string>{"GET /" + Dir.Name() + "/agent Tarnwick"});
}

}  // namespace
