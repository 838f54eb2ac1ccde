// verify over HTTP of files named outside ASCII, which the loopback server holds in UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/publish/PublishFixture.h"
#include "tools/publish/verify/Verify.h"

namespace {

using VerifyNamesTest = PublishTest;

TEST_F(VerifyNamesTest, FetchesEveryPackageUnderItsUtf8Name) {
  const struct {
    unsigned codePage;
    std::vector<std::string> paths;
  } cases[] = {
      {1252, {"docs/Zoë credits.txt", "data/Städte/Köln map.dat", "a b.txt", "(x)+y&z.dat"}},
      {932, {"データ/地図.dat", "日本語 テキスト.txt"}},
  };
  for (const auto& c : cases) {
    // Each case starts with both folders empty, so the count expected below covers this case's
    // files alone: 4 for code page 1252, then 2 for 932.
    std::filesystem::remove_all(Release());
    std::filesystem::remove_all(Patch());
    for (const std::string& path : c.paths) Put(path, "content of " + path);
    BuildOptions build = Options();
    build.CodePage = c.codePage;
    Build(build);
    VerifyOptions verify;
    verify.Target = PatchUrl();
    // Build and Verify get the same code page, so the list is read back as it was written. A name
    // that came out differently would show as a package that cannot be fetched, and Problems would
    // not be empty.
    verify.CodePage = c.codePage;
    const VerifySummary summary = Verify(verify, false);
    EXPECT_EQ(summary.Packages, c.paths.size()) << c.codePage;
    EXPECT_EQ(summary.Problems, std::vector<std::string>{}) << c.codePage;
  }
}

}  // namespace
