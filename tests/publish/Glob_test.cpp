/*
 * Checks TGlob against a table of patterns and relative paths, each with the answer Matches must
 * give: slash and backslash are the same separator, letter case is ignored, and the pattern must
 * cover the whole path.
 */
#include "tools/publish/build/Glob.h"

#include <gtest/gtest.h>

namespace {

TEST(Glob, MatchesRelativePathsAsWindowsWouldNameThem) {
  const struct {
    const char* pattern;
    const char* path;
    bool matches;
  } cases[] = {
      {"system/dm.exe", "system/dm.exe", true},
      {"system\\dm.exe", "system/dm.exe", true},
      {"system/dm.exe", "system\\dm.exe", true},
      {"SYSTEM/DM.EXE", "system/dm.exe", true},
      {"system/*.exe", "system/dm.exe", true},
      {"system/*.exe", "system/tools/dm.exe", false},
      {"system/*.exe", "system/dm.exe.bak", false},
      {"*.exe", "dm.exe", true},
      {"*.exe", "system/dm.exe", false},
      {"**/*.exe", "dm.exe", true},
      {"**/*.exe", "system/tools/dm.exe", true},
      {"system/**", "system/a/b/c.dat", true},
      {"system/**", "systems/a.dat", false},
      {"a/**/z.dat", "a/z.dat", true},
      {"a/**/z.dat", "a/b/c/z.dat", true},
      {"a/**/z.dat", "b/a/z.dat", false},
      {"d?.exe", "dm.exe", true},
      {"d?.exe", "d.exe", false},
      {"d?.exe", "d/.exe", false},
      {"*m*.e*e", "dm.exe", true},
      {"*", "", false},
      {"data/*", "data/maps.dat", true},
      {"data/*", "data", false},
      {"ma*s.dat", "maps.dat.dat", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TGlob(c.pattern).Matches(c.path), c.matches) << c.pattern << " on " << c.path;
}

}  // namespace
