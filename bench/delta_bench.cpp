// The programs of bench/delta_compare:
//   delta_bench make BASE NEW DELTA        makes the delta that turns BASE into NEW
//   delta_bench apply DELTA BASE OUTPUT    applies it and prints the output's MD5
//   delta_bench pack SIZE KIND EDIT OUTPUT [NEW_CONTENT]
// writes a synthetic pack file of SIZE bytes, always the same for the same SIZE and KIND: entries
// of 32 KiB to 4 MiB, each a small header and content that is either random (as compressed
// assets are) or text-like (bzip2 takes it to about a third). KIND "pack" mixes them, 70 % of the
// entries random; "random" and "text" take one kind. EDIT changes the pack:
//   none     the pack itself
//   byte     one byte in the middle flipped
//   insert   min(1 MiB, SIZE/16) random bytes inserted in the middle, everything after shifting
//   tenth    the middle tenth of the file written anew
//   half     the middle half of the file written anew
//   entries  three entries, at a quarter, half and three quarters of the pack, replaced by 9.4 MB
//            of other content of other sizes (written to NEW_CONTENT too)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/DeltaPatch.h"
#include "tools/publish/delta/DeltaMaker.h"
#include "util/Stream.h"

namespace {

class TRandom {
 public:
  explicit TRandom(uint64_t seed) : State(seed) {}
  uint64_t Next() {
    uint64_t z = (State += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  uint64_t Below(uint64_t bound) { return Next() % bound; }

 private:
  uint64_t State;
};

// A stream of output bytes, edited as they pass: a byte flipped or bytes inserted at an offset.
class TEditedOutput {
 public:
  TEditedOutput(const std::string& path, int64_t flipAt, int64_t insertAt, int64_t insertBytes)
      : File(std::fopen(path.c_str(), "wb")),
        FlipAt(flipAt),
        InsertAt(insertAt),
        InsertBytes(insertBytes) {
    if (!File) throw EInOutError("Cannot create " + path);
  }
  ~TEditedOutput() { std::fclose(File); }

  void Put(std::string bytes) {
    if (FlipAt >= Written && FlipAt < Written + static_cast<int64_t>(bytes.size()))
      bytes[static_cast<size_t>(FlipAt - Written)] ^= '\xff';
    if (InsertAt >= Written && InsertAt < Written + static_cast<int64_t>(bytes.size())) {
      TRandom random(77);
      std::string inserted;
      while (static_cast<int64_t>(inserted.size()) < InsertBytes) {
        const uint64_t word = random.Next();
        inserted.append(reinterpret_cast<const char*>(&word), sizeof word);
      }
      inserted.resize(static_cast<size_t>(InsertBytes));
      bytes.insert(static_cast<size_t>(InsertAt - Written), inserted);
      Written += InsertBytes;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), File);
    Written += static_cast<int64_t>(bytes.size());
  }

 private:
  std::FILE* File;
  int64_t FlipAt;
  int64_t InsertAt;
  int64_t InsertBytes;
  int64_t Written = 0;
};

std::string RandomBytes(TRandom& random, size_t size) {
  std::string bytes(size + 8, '\0');
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t word = random.Next();
    std::memcpy(&bytes[i], &word, sizeof word);
  }
  bytes.resize(size);
  return bytes;
}

// Words of a small vocabulary, the common ones far more often, with numbers and line feeds.
std::string TextBytes(TRandom& random, size_t size) {
  static const std::vector<std::string> words = [] {
    TRandom letters(5);
    std::vector<std::string> made;
    for (int i = 0; i < 2000; ++i) {
      std::string word;
      for (uint64_t n = 2 + letters.Below(9); n > 0; --n)
        word += static_cast<char>('a' + letters.Below(26));
      made.push_back(word);
    }
    return made;
  }();
  std::string text;
  text.reserve(size + 32);
  while (text.size() < size) {
    const uint64_t pick = random.Next();
    const size_t rank = (pick & 0xffff) * (pick >> 16 & 0xffff) % words.size();
    text += words[rank];
    text += ' ';
    if ((pick >> 40) % 13 == 0) {
      text += std::to_string(pick >> 50);
      text += '\n';
    }
  }
  text.resize(size);
  return text;
}

std::string Entry(uint64_t seed, size_t size, bool random, uint64_t number) {
  TRandom content(seed);
  std::string entry = "ENTRY";
  entry += std::to_string(number);
  entry += ':';
  entry += std::to_string(size);
  entry += '\n';
  entry += random ? RandomBytes(content, size) : TextBytes(content, size);
  return entry;
}

void WritePack(int64_t size, const std::string& kind, const std::string& edit,
               const std::string& path, const std::string& newContentPath) {
  // The entries' sizes and kinds first, so that an edit can name entries by their place.
  TRandom layout(1);
  std::vector<std::pair<size_t, bool>> entries;
  for (int64_t total = 0; total < size;) {
    const auto entrySize = static_cast<size_t>(
        std::min<int64_t>(size - total, (32 << 10) + static_cast<int64_t>(layout.Below(4 << 20))));
    const bool random = kind == "random" || (kind == "pack" && layout.Below(10) < 7);
    entries.emplace_back(entrySize, random);
    total += static_cast<int64_t>(entrySize);
  }
  const int64_t middle = size / 2;
  const int64_t insertBytes = edit == "insert" ? std::min<int64_t>(1 << 20, size / 16) : 0;
  int64_t rewriteFrom = -1, rewriteTo = -1;
  if (edit == "tenth" || edit == "half") {
    const int64_t rewritten = edit == "tenth" ? size / 10 : size / 2;
    rewriteFrom = (size - rewritten) / 2;
    rewriteTo = rewriteFrom + rewritten;
  }
  TEditedOutput out(path, edit == "byte" ? middle : -1, edit == "insert" ? middle : -1,
                    insertBytes);
  const size_t n = entries.size();
  const size_t replaced[3] = {n / 4, n / 2, 3 * n / 4};
  const size_t replacementSizes[3] = {3'100'000, 3'150'000, 3'150'000};
  std::FILE* newContent = nullptr;
  if (edit == "entries") {
    newContent = std::fopen(newContentPath.c_str(), "wb");
    if (!newContent) throw EInOutError("Cannot create " + newContentPath);
  }
  int64_t offset = 0;
  TRandom fresh(99);
  for (size_t i = 0; i < n; ++i) {
    std::string entry = Entry(1000 + i, entries[i].first, entries[i].second, i);
    entry.resize(entries[i].first);  // the header counts within the entry's size
    if (rewriteFrom >= 0) {
      const int64_t from = std::max(rewriteFrom, offset);
      const int64_t to = std::min(rewriteTo, offset + static_cast<int64_t>(entry.size()));
      if (from < to) {
        const std::string anew = entries[i].second
                                     ? RandomBytes(fresh, static_cast<size_t>(to - from))
                                     : TextBytes(fresh, static_cast<size_t>(to - from));
        entry.replace(static_cast<size_t>(from - offset), anew.size(), anew);
      }
    }
    offset += static_cast<int64_t>(entry.size());
    if (newContent &&
        std::find(std::begin(replaced), std::end(replaced), i) != std::end(replaced)) {
      const auto which = static_cast<size_t>(
          std::find(std::begin(replaced), std::end(replaced), i) - std::begin(replaced));
      entry = Entry(5000 + i, replacementSizes[which], which != 2, i);
      std::fwrite(entry.data(), 1, entry.size(), newContent);
    }
    out.Put(std::move(entry));
  }
  if (newContent) std::fclose(newContent);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 5 && command == "make") {
      MakeDelta(argv[2], argv[3], argv[4]);
      return 0;
    }
    if (argc == 5 && command == "apply") {
      TFileStream output(argv[4], platform::FileMode::CreateExclusive);
      const TMD5Digest digest =
          ApplyDelta(platform::RealSystem(), argv[2], argv[3], output, TDeltaProgress());
      std::printf("%s\n", DigestToHex(digest).c_str());
      return 0;
    }
    if ((argc == 6 || argc == 7) && command == "pack") {
      WritePack(std::stoll(argv[2]), argv[3], argv[4], argv[5], argc == 7 ? argv[6] : "");
      return 0;
    }
    std::fprintf(stderr,
                 "usage: delta_bench make BASE NEW DELTA | apply DELTA BASE OUTPUT |"
                 " pack SIZE KIND EDIT OUTPUT [NEW_CONTENT]\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "delta_bench: %s\n", e.what());
  }
  return 1;
}
