// The secret key as minisign handles it: its password from a file, the environment or the
// terminal, a warning when others may read it, and no key derivation costlier than minisign's.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "tests/TestKeys.h"
#include "tests/publish/PublishFixture.h"

namespace {

namespace fs = std::filesystem;

// A key derivation as cheap as libsodium allows, so that a table of cases takes no time.
constexpr uint64_t kLeastOperations = 32768;
constexpr uint64_t kLeastMemory = 1 << 24;
const char kPassword[] = "pass word";

class SecretKeyTest : public PublishTest {
 protected:
  void SetUp() override {
    Put("a.dat", "a");
    WriteKey("low.key", EncryptedTestKey("list", kPassword, kLeastOperations, kLeastMemory));
  }

  void WriteKey(const std::string& name, const std::string& text, mode_t mode = 0600) const {
    WriteFileBytes(Dir / name, text);
    fs::permissions(Dir / name, static_cast<fs::perms>(mode));
  }

  std::string Build(const std::string& key, const std::string& more = "") const {
    return "build '" + Release() + "' '" + Patch() + "' --quiet --sign '" + (Dir / key) + "' " +
           more;
  }

  bool MinisignVerifies() const {
    return Shell("minisign -V -p '" + TestKeyFile("list.pub") + "' -m '" + Patch() +
                 "/files.lst.bz2' >/dev/null 2>&1") == 0;
  }
};

TEST_F(SecretKeyTest, APasswordFileGivesItsFirstLine) {
  // Debian's minisign takes the tests' encrypted key with its password.
  WriteFileBytes(Dir / "signed", "signed");
  ASSERT_EQ(Shell("cd '" + (Dir / "") + "' && printf '" + kPassword +
                  "\\n' | minisign -S -s low.key -m signed >/dev/null 2>&1 && minisign -V -p '" +
                  TestKeyFile("list.pub") + "' -m signed >/dev/null 2>&1"),
            0);

  const std::string file = Dir / "password";
  const struct {
    const char* what;
    std::optional<std::string> bytes;  // the password file's; none: there is no such file
    const char* environment;
    int status;
    std::string error;
  } cases[] = {
      {"a line", "pass word\n", "", 0, ""},
      {"a Windows line end", "pass word\r\n", "", 0, ""},
      {"no line end", "pass word", "", 0, ""},
      {"more lines", "pass word\nanother line\n", "", 0, ""},
      {"the file before the environment", "pass word\n", "GLINTPOST_SIGN_PASSWORD='not it'", 0, ""},
      {"a blank at the end", "pass word \n", "", 2, "low.key: wrong password for the secret key"},
      {"an empty line", "\npass word\n", "", 2, "low.key: wrong password for the secret key"},
      {"a line too long", std::string(1024, 'x') + "\n", "", 2,
       "low.key: the password is longer than minisign takes (1023 bytes)"},
      {"no file", std::nullopt, "", 2, "Cannot open the password file \"" + file + "\": "},
  };
  for (const auto& c : cases) {
    fs::remove_all(Patch());
    fs::remove(file);
    if (c.bytes) {
      WriteFileBytes(file, *c.bytes);
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    const ToolRun run =
        RunTool(Dir, Build("low.key", "--password-file '" + file + "'"), c.environment);
    EXPECT_EQ(run.Status, c.status) << c.what << ": " << run.Err;
    if (c.status == 0) {
      EXPECT_EQ(run.Err, "") << c.what;
      EXPECT_TRUE(MinisignVerifies()) << c.what;
    } else {
      EXPECT_NE(run.Err.find(c.error), std::string::npos) << c.what << ": " << run.Err;
      EXPECT_FALSE(fs::exists(Patch())) << c.what;
    }
  }
}

TEST_F(SecretKeyTest, KeyDerivationsCostlierThanMinisignsAreRefused) {
  const std::string key = ReadFileBytes(Dir / "low.key");
  const struct {
    const char* what;
    uint64_t operations;
    uint64_t memory;
    bool accepted;
  } cases[] = {
      {"the least", kLeastOperations, kLeastMemory, true},
      // Without more operations libsodium uses no more memory: the same key.
      {"minisign's most memory", kLeastOperations, uint64_t{1} << 30, true},
      {"one operation more than minisign's", (uint64_t{1} << 25) + 1, kLeastMemory, false},
      {"one byte more than minisign's", kLeastOperations, (uint64_t{1} << 30) + 1, false},
      {"a terabyte", kLeastOperations, uint64_t{1} << 40, false},
      {"the most there is", std::numeric_limits<uint64_t>::max(),
       std::numeric_limits<uint64_t>::max(), false},
  };
  for (const auto& c : cases) {
    fs::remove_all(Patch());
    WriteKey("costly.key", WithDerivationLimits(key, c.operations, c.memory));
    const ToolRun run = RunTool(Dir, Build("costly.key"),
                                std::string("GLINTPOST_SIGN_PASSWORD='") + kPassword + "'");
    if (c.accepted) {
      EXPECT_EQ(run.Status, 0) << c.what << ": " << run.Err;
      EXPECT_TRUE(MinisignVerifies()) << c.what;
      continue;
    }
    EXPECT_EQ(run.Status, 2) << c.what;
    EXPECT_NE(
        run.Err.find("costly.key: the secret key's password would take " +
                     std::to_string(c.operations) + " operations and " + std::to_string(c.memory) +
                     " bytes of memory to apply, more than minisign's keys ever take "
                     "(33554432 and 1073741824)"),
        std::string::npos)
        << c.what << ": " << run.Err;
    EXPECT_FALSE(fs::exists(Patch())) << c.what;
  }
}

TEST_F(SecretKeyTest, AKeyOrPasswordFileThatOthersMayReadIsWarnedAbout) {
  const std::string plain = ReadFileBytes(TestKeyFile("list.key"));
  const std::string file = Dir / "password";
  auto warning = [](const std::string& what, const std::string& path) {
    return "glintpost-publish: warning: the " + what + " \"" + path +
           "\" may be read by others than its owner (chmod 600 it)\n";
  };
  const struct {
    const char* what;
    bool encrypted;  // the key has a password, which comes from the password file
    mode_t keyMode;
    mode_t fileMode;
    std::string warnings;
  } cases[] = {
      {"the owner's alone", false, 0600, 0, ""},
      {"read-only, the owner's alone", false, 0400, 0, ""},
      {"the group may read it", false, 0640, 0, warning("secret key", Dir / "k.key")},
      {"everyone may read it", false, 0604, 0, warning("secret key", Dir / "k.key")},
      {"a password file the group may read", true, 0600, 0640, warning("password file", file)},
      {"both", true, 0644, 0644,
       warning("secret key", Dir / "k.key") + warning("password file", file)},
  };
  for (const auto& c : cases) {
    fs::remove_all(Patch());
    fs::remove(Dir / "k.key");
    WriteKey("k.key", c.encrypted ? ReadFileBytes(Dir / "low.key") : plain, c.keyMode);
    std::string more;
    if (c.encrypted) {
      WriteFileBytes(file, std::string(kPassword) + "\n");
      fs::permissions(file, static_cast<fs::perms>(c.fileMode));
      more = "--password-file '" + file + "'";
    }
    const ToolRun run = RunTool(Dir, Build("k.key", more));
    EXPECT_EQ(run.Status, 0) << c.what << ": " << run.Err;
    EXPECT_EQ(run.Err, c.warnings) << c.what;
    EXPECT_TRUE(MinisignVerifies()) << c.what;
  }
}

}  // namespace
