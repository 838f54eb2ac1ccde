#include "tools/publish/delta/DeltaMaker.h"

#include <algorithm>
#include <cstring>

#include "platform/system.h"
#include "tools/publish/delta/BlockIndex.h"
#include "tools/publish/delta/DeltaWriter.h"
#include "tools/publish/delta/FileWindow.h"

namespace {

constexpr int32_t kWindowBytes = 4 << 20;
constexpr int32_t kBehindBytes = 128 << 10;
// Bytes of the new file that no copy took yet are held back this far at most, for a match
// found later that reaches back over them; older ones go to the literals.
constexpr int64_t kLiteralLag = 64 << 10;
constexpr int32_t kCompareBytes = 1 << 20;

// The greedy matcher: the new file is read once from its start; at each position the hash of
// the next block's worth of bytes is looked up among the base's blocks, a hit is checked byte by
// byte and grown backwards over bytes not yet taken and forwards as far as the two files agree,
// and the copy it makes takes the scan past it. Everything no copy covers is inserted.
class TMatcher {
 public:
  TMatcher(TFileWindow& base, TFileWindow& news, TDeltaWriter& writer)
      : Base(base),
        News(news),
        Writer(writer),
        BlockBytes(BlockBytesFor(base.Size())),
        Hash(BlockBytes),
        Index(base, Hash, BlockBytes) {}

  void Run() {
    const int64_t newSize = News.Size();
    int64_t position = 0;
    if (newSize >= BlockBytes) {
      uint64_t hash = Hash.Of(News.At(0, BlockBytes));
      for (;;) {
        const int64_t found = Index.Find(hash);
        if (found >= 0 && SameBlock(position, found)) {
          position = TakeMatch(position, found);
          if (position + BlockBytes > newSize) break;
          hash = Hash.Of(News.At(position, BlockBytes));
          continue;
        }
        if (position + BlockBytes >= newSize) break;
        const uint8_t* window = News.At(position, BlockBytes + 1);
        hash = Hash.Roll(hash, window[0], window[BlockBytes]);
        ++position;
        if (position - Emitted > kLiteralLag) PassLiterals(position - kLiteralLag / 2);
      }
    }
    PassLiterals(newSize);
    EndInsert();
  }

 private:
  bool SameBlock(int64_t position, int64_t baseStart) {
    const uint8_t* base = Base.At(baseStart, BlockBytes);
    return std::memcmp(News.At(position, BlockBytes), base, static_cast<size_t>(BlockBytes)) == 0;
  }

  // Emits the copy that the block at position, equal to the base's at baseStart, grows into;
  // returns where it ends in the new file.
  int64_t TakeMatch(int64_t position, int64_t baseStart) {
    int64_t back = 0;
    while (position - back > Emitted && baseStart - back > 0 &&
           *News.At(position - back - 1, 1) == *Base.At(baseStart - back - 1, 1))
      ++back;
    const int64_t length =
        back + BlockBytes + Agreeing(position + BlockBytes, baseStart + BlockBytes);
    PassLiterals(position - back);
    EndInsert();
    Writer.Copy(baseStart - back, length);
    Emitted = position - back + length;
    return Emitted;
  }

  // How many bytes from position in the new file equal those from baseStart in the base.
  int64_t Agreeing(int64_t position, int64_t baseStart) {
    int64_t agreeing = 0;
    for (;;) {
      const int64_t left = std::min(News.Size() - position, Base.Size() - baseStart);
      if (left <= 0) return agreeing;
      const auto wanted = static_cast<int32_t>(std::min<int64_t>(left, kCompareBytes));
      const uint8_t* base = Base.At(baseStart, wanted);
      const uint8_t* news = News.At(position, wanted);
      const auto count = static_cast<size_t>(
          std::min({wanted, Base.Available(baseStart), News.Available(position)}));
      const auto differ = std::mismatch(news, news + count, base).first - news;
      agreeing += differ;
      if (static_cast<size_t>(differ) < count) return agreeing;
      position += differ;
      baseStart += differ;
    }
  }

  // Hands the new file's bytes up to end, which no copy takes, to the literals.
  void PassLiterals(int64_t end) {
    while (Emitted < end) {
      const auto count = static_cast<int32_t>(std::min<int64_t>(end - Emitted, kCompareBytes));
      Writer.Literals(News.At(Emitted, count), static_cast<size_t>(count));
      Emitted += count;
      InsertRun += count;
    }
  }

  void EndInsert() {
    if (InsertRun == 0) return;
    Writer.Insert(InsertRun);
    InsertRun = 0;
  }

  TFileWindow& Base;
  TFileWindow& News;
  TDeltaWriter& Writer;
  int32_t BlockBytes;
  TRollingHash Hash;
  TBlockIndex Index;
  int64_t Emitted = 0;    // the new file is described up to here
  int64_t InsertRun = 0;  // literals passed since the last copy
};

}  // namespace

// Both files are read through windows of a few MiB; what grows with the base is its index, at
// most 256 MiB. A delta left half-written by a failure is removed.
void MakeDelta(const std::string& basePath, const std::string& newPath,
               const std::string& deltaPath) {
  TFileWindow base(basePath, kWindowBytes, kBehindBytes);
  TFileWindow news(newPath, kWindowBytes, kBehindBytes);
  try {
    TDeltaWriter writer(deltaPath, base.Size(), news.Size());
    TMatcher(base, news, writer).Run();
    writer.Finish();
  } catch (...) {
    platform::RealSystem().RemoveFile(deltaPath);
    throw;
  }
}
