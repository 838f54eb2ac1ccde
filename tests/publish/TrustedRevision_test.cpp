// Where the next revision comes from: a signed publish takes it only from a published list whose
// signature verifies with its key, and the last revision there is comes only when asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/ListSignature.h"
#include "tests/TestKeys.h"
#include "tests/publish/PublishFixture.h"
#include "util/Misc.h"

namespace {

namespace fs = std::filesystem;

// Damages a published release in one way per table row, runs the next build and checks which
// revision it takes or why it refuses. Build and Signed only put together command lines, and
// RunTool carries them out. Each row starts from a fresh signed revision 3, which its served
// function then alters. A row that succeeds must end at its stated revision, and a refused one
// must leave the folder as it stood.
class TrustedRevisionTest : public PublishTest {
 protected:
  void SetUp() override {
    Put("a.dat", "a");
    Put("data/b.dat", "b");
  }

  // Returns arguments and publishes nothing. The name hides the fixture's own Build within this
  // class.
  std::string Build(const std::string& more) const {
    return "build '" + Release() + "' '" + Patch() + "' --quiet " + more;
  }
  std::string Signed(const std::string& more = "") const {
    return Build("--sign '" + TestKeyFile("list.key") + "' " + more);
  }
  std::string Package() const { return Patch() + "/files.lst.bz2"; }
  std::string Signature() const { return Package() + ".minisig"; }

  // The served list with its revision changed, as anyone who may write the folder can do.
  void ServeRevision(int32_t revision) const {
    // Works only on a list of revision 3, which is what each row starts from. The list and its
    // package are changed alike and the signature is left alone, so the signature is what gives
    // the change away.
    const std::string text = ReplaceAll(ReadFileBytes(Patch() + "/files.lst"), "Rev|3",
                                        "Rev|" + std::to_string(revision));
    WriteFileBytes(Patch() + "/files.lst", text);
    WriteFileBytes(Package(), Compress(text));
  }
};

TEST_F(TrustedRevisionTest, TheNextRevisionFollowsOnlyAListThatItsSignatureVouchesFor) {
  const std::string needsRev =
      "so its revision cannot be trusted: give the revision to publish "
      "with --rev N";
  // Counting on from 2147483646 gives 2147483647, the largest int32_t, after which no revision
  // could follow. The tool takes it only when --rev names it, whether the list is signed or not.
  const std::string last = "the next revision would be 2147483647, the last there is";
  const struct {
    const char* what;
    std::function<void()> served;  // what is done to the published release of revision 3
    std::string arguments;
    int status;
    std::string error;  // a part of the error output
    int32_t revision;   // the published revision afterwards; refused rows change nothing
  } cases[] = {
      {"a list that verifies", [&] { Put("c.dat", "c"); }, Signed(), 0, "", 4},
      {"nothing published yet", [&] { fs::remove_all(Patch()); }, Signed(), 0, "", 1},
      {"Rev raised to 2147483646", [&] { ServeRevision(2147483646); }, Signed(), 2,
       "(the signature does not match the file), " + needsRev, 0},
      {"Rev raised, --rev given", [&] { ServeRevision(2147483646); }, Signed("--rev 4"), 0, "", 4},
      {"signed by another key",
       [&] {
         // The bytes and the revision in the comment are right, so the key alone is wrong.
         WriteFileBytes(Signature(),
                        TestSignature("other", ReadFileBytes(Package()), ListTrustedComment(3, 1)));
       },
       Signed(), 2, "(signed by another key", 0},
      {"no signature", [&] { fs::remove(Signature()); }, Signed(), 2,
       "(it has no signature " + Signature() + "), " + needsRev, 0},
      {"a signature for another revision",
       [&] {
         // Key and bytes are right here and the signature itself verifies, but its comment says 7
         // where the list says 3.
         WriteFileBytes(Signature(),
                        TestSignature("list", ReadFileBytes(Package()), ListTrustedComment(7, 1)));
       },
       Signed(), 2, "(its signature is for revision 7, the list says 3), " + needsRev, 0},
      {"a list that cannot be read", [&] { WriteFileBytes(Package(), "<html>gone</html>"); },
       Signed(), 2, "(it cannot be read: error -5), " + needsRev, 0},
      {"a list that cannot be read, --rev given",
       [&] { WriteFileBytes(Package(), "<html>gone</html>"); }, Signed("--rev 4 --force"), 0, "",
       4},
      {"signed revision 2147483646",
       [&] { ASSERT_EQ(RunTool(Dir, Signed("--rev 2147483646")).Status, 0); }, Signed(), 2, last,
       0},
      {"signed revision 2147483646, --rev 2147483647",
       [&] { ASSERT_EQ(RunTool(Dir, Signed("--rev 2147483646")).Status, 0); },
       Signed("--rev 2147483647"), 0, "", 2147483647},
      {"an unsigned list of revision 2147483646",
       [&] { ASSERT_EQ(RunTool(Dir, Build("--rev 2147483646 --force")).Status, 0); }, Build(""), 2,
       last, 0},
  };
  for (const auto& c : cases) {
    // Only the patch folder is reset. The c.dat that the first row adds stays in the release for
    // the rows after it.
    fs::remove_all(Patch());
    ASSERT_EQ(RunTool(Dir, Signed("--rev 3")).Status, 0);
    // This has to come before the snapshot, so that the damage counts as the state a refused build
    // must preserve. A failed ASSERT inside it leaves only the function, not the test.
    c.served();
    const auto before = Snapshot(Patch());
    const ToolRun run = RunTool(Dir, c.arguments);
    EXPECT_EQ(run.Status, c.status) << c.what << ": " << run.Err;
    if (c.status == 0) {
      EXPECT_EQ(Published().Revision, c.revision) << c.what;
      continue;
    }
    EXPECT_NE(run.Err.find(c.error), std::string::npos) << c.what << ": " << run.Err;
    // Equal counts, and each earlier name still there with its bytes, together rule out added,
    // lost and altered files.
    const auto after = Snapshot(Patch());
    EXPECT_EQ(after.size(), before.size()) << c.what;
    for (const auto& [name, state] : before)
      EXPECT_TRUE(after.count(name) && after.at(name).Bytes == state.Bytes) << c.what << name;
  }
}

}  // namespace
