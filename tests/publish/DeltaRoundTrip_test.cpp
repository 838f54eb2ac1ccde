#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/DeltaPatch.h"
#include "tests/TestFiles.h"
#include "tools/publish/delta/DeltaMaker.h"

namespace {

// Text-like bytes that bzip2 takes to a fraction, unlike PseudoRandomBytes.
std::string TextBytes(size_t size, unsigned seed) {
  const std::string random = PseudoRandomBytes(size / 4 + 1, seed);
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) {
    static const char* const kWords[] = {"stone ",  "river ", "lantern ", "ash ",
                                         "copper ", "gate ",  "wolf ",    "ember\n"};
    text += kWords[static_cast<unsigned char>(random[i % random.size()]) % 8];
  }
  text.resize(size);
  return text;
}

// A pack-like file: entries of random bytes and of text, one after another.
std::string Pack(size_t entries, unsigned seed) {
  std::string pack;
  for (size_t i = 0; i < entries; ++i) {
    const size_t size = 40'000 + (i * 7919 % 200'000);
    pack += i % 3 == 2 ? TextBytes(size, seed + i) : PseudoRandomBytes(size, seed + i);
  }
  return pack;
}

std::string Spliced(std::string bytes, size_t at, size_t erase, const std::string& put) {
  return bytes.replace(at, erase, put);
}

struct RoundTrip {
  const char* Name;
  std::string Base;
  std::string New;
  size_t MostDeltaBytes;  // what the maker must do at least as well as
};

// Made once: every case of the suite reads the table.
const std::vector<RoundTrip>& RoundTrips() {
  static const std::vector<RoundTrip> trips = [] {
    const std::string pack = Pack(24, 1);  // about 3 MiB
    const size_t middle = pack.size() / 2;
    const std::string inserted = PseudoRandomBytes(100'000, 2);
    std::string oneByte = pack;
    oneByte[middle] ^= 0x20;
    // Three stretches replaced by new content of other sizes, everything between them shifting.
    std::string replaced = Spliced(pack, pack.size() / 4, 150'000, PseudoRandomBytes(120'000, 3));
    replaced = Spliced(replaced, middle, 90'000, TextBytes(200'000, 4));
    replaced = Spliced(replaced, 3 * pack.size() / 4, 60'000, PseudoRandomBytes(70'000, 5));
    const std::string halves = pack.substr(middle) + pack.substr(0, middle);
    const std::string zeros(1 << 20, '\0');
    return std::vector<RoundTrip>{
        {"both empty", "", "", 200},
        {"empty base", "", pack, pack.size() + 20'000},
        {"empty new", pack, "", 200},
        {"the same", pack, pack, 200},
        {"one byte changed", pack, oneByte, 300},
        {"insert in the middle", pack, Spliced(pack, middle, 0, inserted), 101'000},
        {"entries replaced", pack, replaced, 460'000},
        {"halves swapped", pack, halves, 300},
        {"unrelated", pack, Pack(20, 50), Pack(20, 50).size() + 20'000},
        {"base larger", pack, pack.substr(pack.size() / 3, pack.size() / 3), 300},
        {"new larger", pack.substr(0, middle), pack + inserted, pack.size() - middle + 101'000},
        {"runs of zeros", zeros + pack, pack + zeros + zeros, 1'000},
        {"shorter than a block", "abc", "abcd", 200},
        {"a block's worth", std::string(31, 'x') + "y", std::string(32, 'x') + "y", 200},
    };
  }();
  return trips;
}

// The maker's delta turns the base into exactly the new file, the patcher's digest and progress
// say so, the delta is as small as the edit allows and the maker makes the same bytes again.
TEST(DeltaRoundTrip, PatchesBaseIntoNewFile) {
  for (const RoundTrip& trip : RoundTrips()) {
    SCOPED_TRACE(trip.Name);
    const ScratchDir Dir;
    WriteFileBytes(Dir / "base", trip.Base);
    WriteFileBytes(Dir / "new", trip.New);
    MakeDelta(Dir / "base", Dir / "new", Dir / "delta");
    const std::string delta = ReadFileBytes(Dir / "delta");
    EXPECT_LE(delta.size(), trip.MostDeltaBytes);
    std::vector<std::string> left;
    for (const auto& entry : FilesIn(Dir / "")) left.push_back(entry);
    EXPECT_EQ(left, (std::vector<std::string>{"base", "delta", "new"}));

    std::vector<int64_t> progress;
    TMD5Digest digest;
    {
      TFileStream target(Dir / "patched", platform::FileMode::CreateExclusive);
      digest = ApplyDelta(platform::RealSystem(), Dir / "delta", Dir / "base", target,
                          [&](int64_t done, int64_t total) {
                            EXPECT_EQ(total, static_cast<int64_t>(trip.New.size()));
                            progress.push_back(done);
                          });
    }
    EXPECT_TRUE(ReadFileBytes(Dir / "patched") == trip.New);
    EXPECT_EQ(DigestToHex(digest), Md5Hex(trip.New));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    if (!trip.New.empty()) {
      EXPECT_EQ(progress.back(), static_cast<int64_t>(trip.New.size()));
    }

    MakeDelta(Dir / "base", Dir / "new", Dir / "again");
    EXPECT_TRUE(ReadFileBytes(Dir / "again") == delta);
  }
}

// A delta damaged in each of its parts, or given the wrong base, is refused with a sentence that
// says so, before it writes more than the new file's size; the base is left as it was.
TEST(DeltaPatch, RefusesDamagedDeltas) {
  ScratchDir dir;
  const std::string base = Pack(6, 7);
  std::string changed = base;
  changed.replace(base.size() / 2, 5'000, TextBytes(9'000, 8));
  WriteFileBytes(dir / "base", base);
  WriteFileBytes(dir / "new", changed);
  MakeDelta(dir / "base", dir / "new", dir / "delta");
  const std::string delta = ReadFileBytes(dir / "delta");
  const size_t operations = 48;                // the operations stream starts after the header
  const size_t literals = delta.size() - 200;  // well inside the literals stream
  const auto flipped = [&](size_t at) {
    std::string bytes = delta;
    bytes[at] ^= 0x10;
    return bytes;
  };
  const auto withNumber = [&](size_t at, uint64_t value) {
    std::string bytes = delta;
    for (size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  struct Damage {
    const char* Name;
    std::string Delta;
    std::string Base;
    const char* Message;
  };
  const Damage damages[] = {
      {"empty", "", base, "shorter than its header"},
      {"cut in its header", delta.substr(0, 30), base, "shorter than its header"},
      {"not a delta", "GPDELTB" + delta.substr(7), base, "not a delta"},
      {"a later version", flipped(8), base, "version is not one this program reads"},
      {"cut short", delta.substr(0, delta.size() - 1), base, "cut short"},
      {"bytes after it", delta + "x", base, "bytes follow its streams"},
      {"an impossible length", withNumber(32, uint64_t{1} << 62), base, "impossible sizes"},
      {"a negative size", withNumber(24, ~uint64_t{0}), base, "impossible sizes"},
      {"operations damaged", flipped(operations + 20), base, "operations stream"},
      {"literals damaged", flipped(literals), base, "literals stream"},
      {"a base one byte shorter", delta, base.substr(1), "does not fit the file"},
      {"a longer new file", withNumber(24, changed.size() + 1), base, "ends before the new file"},
      {"a shorter new file", withNumber(24, changed.size() - 1), base,
       "goes past the end of the new file"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.Name);
    WriteFileBytes(dir / "damaged", damage.Delta);
    WriteFileBytes(dir / "base", damage.Base);
    {
      TFileStream target(dir / "patched", platform::FileMode::CreateExclusive);
      try {
        ApplyDelta(platform::RealSystem(), dir / "damaged", dir / "base", target, TDeltaProgress());
        ADD_FAILURE() << "the damaged delta was applied";
      } catch (const EDeltaError& e) {
        EXPECT_NE(std::string(e.what()).find(damage.Message), std::string::npos) << e.what();
      }
    }
    EXPECT_LE(ReadFileBytes(dir / "patched").size(), changed.size());
    EXPECT_TRUE(ReadFileBytes(dir / "base") == damage.Base);
    platform::RealSystem().RemoveFile(dir / "patched");
  }
}

// What the maker raises for a base it cannot read, leaving no delta behind.
TEST(DeltaMaker, RefusesMissingBase) {
  ScratchDir dir;
  WriteFileBytes(dir / "new", "content");
  EXPECT_THROW(MakeDelta(dir / "missing", dir / "new", dir / "delta"), EInOutError);
  EXPECT_EQ(FilesIn(dir / ""), std::vector<std::string>{"new"});
}

}  // namespace
