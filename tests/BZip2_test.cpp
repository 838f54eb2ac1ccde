/*
 * Reads bzip2 packages through TBZDecompressionStream and checks the bytes, positions and errors
 * it gives, mostly on pseudo-random data compressed on the spot. Open writes a package into the
 * scratch folder and puts a stream over it; ReadAll or ReadError then drains that stream in the
 * extraction's read size. The fixture keeps the source file in Package, so tests can also move it
 * or ask its position behind the stream's back. Where the expected output of a cut package is not
 * known beforehand, libbz2 itself is run on the same bytes to supply it.
 */
#include "engine/BZip2.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "tests/TestFiles.h"

namespace {

class DecompressionTest : public testing::Test {
 protected:
  // A decompression stream over a package file holding bytes.
  std::unique_ptr<TBZDecompressionStream> Open(const std::string& bytes) {
    Package.reset();  // it denies writing, as the extraction's package stream does
    WriteFileBytes(Dir / "p.bz2", bytes);
    Package = std::make_unique<TFileStream>(Dir / "p.bz2", platform::FileMode::OpenReadDenyWrite);
    // The stream gets a bare pointer and the fixture keeps the file, so a stream from Open may be
    // read only until the next Open replaces Package.
    return std::make_unique<TBZDecompressionStream>(Package.get());
  }

  // Everything the stream gives in reads of 65536 bytes, as the extraction reads it.
  static std::string ReadAll(TStream& stream) {
    std::string out;
    std::vector<char> buffer(65536);
    // A short read does not end the loop, only 0 or a negative count does; an error leaves as an
    // exception and the bytes gathered so far are lost.
    for (int32_t got; (got = stream.Read(buffer.data(), 65536)) > 0;)
      out.append(buffer.data(), got);
    return out;
  }

  // The message of the bzip2 error that reading everything raises, and what was read before it.
  static std::string ReadError(TStream& stream, std::string* before = nullptr) {
    std::vector<char> buffer(65536);
    try {
      // Bytes are added only after a Read has returned, so whatever the failing Read had already
      // decoded is not in before.
      for (int32_t got; (got = stream.Read(buffer.data(), 65536)) > 0;)
        if (before) before->append(buffer.data(), got);
    } catch (const EBZCompressionError& e) {
      return e.Message;
    }
    return "no error";
  }

  ScratchDir Dir;
  std::unique_ptr<TFileStream> Package;
};

// The bit offsets in bytes at which the 48-bit pattern starts.
std::vector<size_t> BitOffsetsOf(const std::string& bytes, uint64_t pattern) {
  std::vector<size_t> offsets;
  uint64_t window = 0;
  for (size_t bit = 0; bit < bytes.size() * 8; ++bit) {
    const auto byte = static_cast<unsigned char>(bytes[bit / 8]);
    // Bits enter from the most significant end of each byte, as bzip2 packs them, because its
    // blocks need not start on a byte boundary. The mask keeps the last 48 bits.
    window = ((window << 1) | ((byte >> (7 - bit % 8)) & 1)) & 0xFFFFFFFFFFFFu;
    // Bit 47 completes the first full window, at offset 0; a match completed at bit 79 starts at
    // 79 - 47 = 32, right after the 4-byte stream header. Without the lower bound, a pattern with
    // leading zero bits could match too early and the subtraction would wrap around.
    if (bit >= 47 && window == pattern) offsets.push_back(bit - 47);
  }
  return offsets;
}

// Everything libbz2's streaming decompression gives for package, fed to it whole and asked for
// more until it gives nothing more; whether it reached the end of the stream.
std::string LibraryStreaming(const std::string& package, bool& ended) {
  // The zeroed struct matters: null allocator pointers make libbz2 use malloc and free.
  bz_stream library{};
  EXPECT_EQ(BZ2_bzDecompressInit(&library, 0, 0), BZ_OK);
  library.next_in = const_cast<char*>(package.data());
  library.avail_in = static_cast<unsigned>(package.size());
  std::string out;
  std::vector<char> buffer(4096);
  int result = BZ_OK;
  // got starts at 1 only to enter the loop. A later call that returns BZ_OK but no output has run
  // out of input, which is how a cut package ends here.
  for (size_t got = 1; result == BZ_OK && got > 0;) {
    library.next_out = buffer.data();
    library.avail_out = static_cast<unsigned>(buffer.size());
    result = BZ2_bzDecompress(&library);
    got = buffer.size() - library.avail_out;
    out.append(buffer.data(), got);
  }
  EXPECT_TRUE(result == BZ_OK || result == BZ_STREAM_END) << result;
  ended = result == BZ_STREAM_END;
  BZ2_bzDecompressEnd(&library);
  return out;
}

TEST_F(DecompressionTest, DecompressesTheReferenceSamplesOfTheBzip2Package) {
  const std::string samples = FolderFromEnvironment("GLINTPOST_SAMPLES");
  for (const char* name : {"sample1", "sample2", "sample3"}) {
    TFileStream package(samples + "/" + name + ".bz2", platform::FileMode::OpenReadDenyWrite);
    TBZDecompressionStream stream(&package);
    const std::string expected = ReadFileBytes(samples + "/" + name + ".ref");
    // An empty reference would let a stream that gives nothing pass.
    ASSERT_GT(expected.size(), 0u) << name;
    EXPECT_TRUE(ReadAll(stream) == expected) << name;
    // The position counts decompressed bytes, not bytes of the package.
    EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(expected.size())) << name;
  }
}

// Compressing nothing still yields a header and an end marker, so that stream is whole; a file of
// 0 bytes has neither.
TEST_F(DecompressionTest, AnEmptyStreamGivesNothingWithoutErrorAnEmptyPackageLacksItsEnd) {
  auto stream = Open(Compress(""));
  char byte;
  EXPECT_EQ(stream->Read(&byte, 1), 0);
  EXPECT_EQ(stream->Read(&byte, 1), 0);
  stream = Open("");
  EXPECT_EQ(ReadError(*stream), kEndMissing);
}

TEST_F(DecompressionTest, ReadingAfterTheEndKeepsGivingNothing) {
  auto stream = Open(Compress("hello"));
  char buffer[16];
  EXPECT_EQ(stream->Read(buffer, 16), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(stream->Read(buffer, 16), 0);
}

// The numbers are libbz2's result codes: -5 for data without the bzip2 signature, -4 for a failed
// integrity check, -1 for a call out of sequence, such as decompressing on after the stream's end.
// A second stream appended to the first is therefore an error here, not more data.
TEST_F(DecompressionTest, ForeignAndDamagedPackagesRaiseTheLibrarysResult) {
  const std::string original = PseudoRandomBytes(200000, 2) + std::string(100000, 'z');
  const std::string good = Compress(original);
  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
  const struct {
    const char* what;
    std::string package;
    std::string message;
  } cases[] = {
      {"web page", "<html><body>404 Not Found</body></html>\n", "error -5"},
      {"flipped byte in a block", flipped, "error -4"},
      {"trailing bytes", good + "junk", "error -1"},
      {"second stream", good + Compress("more"), "error -1"},
  };
  for (const auto& c : cases) {
    auto stream = Open(c.package);
    EXPECT_EQ(ReadError(*stream), c.message) << c.what;
  }
}

TEST_F(DecompressionTest, AWebPageGivesNoBytesBeforeItsError) {
  auto stream = Open("<html>gone</html>");
  std::string before;
  EXPECT_EQ(ReadError(*stream, &before), "error -5");
  EXPECT_EQ(before, "");
}

TEST_F(DecompressionTest, TrailingBytesFailAfterWholeOutputWhenItFillsTheLastRead) {
  // 131072 is exactly two reads of 65536: both return full, and the error comes with the third, so
  // nothing decoded is lost to it.
  const std::string original = PseudoRandomBytes(131072, 3);
  auto stream = Open(Compress(original) + "xx");
  std::string before;
  EXPECT_EQ(ReadError(*stream, &before), "error -1");
  EXPECT_TRUE(before == original);
}

TEST_F(DecompressionTest, TrailingBytesInALaterPieceOfThePackageFailToo) {
  // Find a stream that ends exactly where the first 65536-byte piece of the package ends:
  // random bytes grow by a few hundred bytes, so step the input size by the difference.
  const std::string bytes = PseudoRandomBytes(66000, 4);
  std::string package;
  // Sizes already tried are skipped, since the correction could otherwise swing between the same
  // two sizes for ever. For example, a package of 65400 bytes from 64900 moves the size by 136 to
  // 65036.
  std::set<size_t> tried;
  for (size_t size = 64900; tried.size() < 400 && package.size() != 65536;) {
    package = Compress(bytes.substr(0, size));
    tried.insert(size);
    const auto step = static_cast<ptrdiff_t>(65536) - static_cast<ptrdiff_t>(package.size());
    size = static_cast<size_t>(static_cast<ptrdiff_t>(size) + step);
    while (tried.count(size)) ++size;
  }
  ASSERT_EQ(package.size(), 65536u) << "no stream of exactly one piece";
  // The extra byte is alone in the second piece, so it is noticed only if the stream looks past
  // the piece in which the data ended.
  auto stream = Open(package + "x");
  EXPECT_EQ(ReadError(*stream), "error -1");
}

TEST_F(DecompressionTest, APackageCutShortGivesTheCompleteBlocksThenLacksItsEnd) {
  // Block size 1: blocks of about 100 kB, so the cut points below lie in different blocks.
  const std::string original = PseudoRandomBytes(450000, 5);
  const std::string package = Compress(original, 1);
  std::string previous;
  // Random bytes hardly change in size, so the later cuts fall near 150 and 300 kB, after one and
  // at least two complete blocks.
  for (size_t cut : {size_t{100}, package.size() / 3, package.size() * 2 / 3}) {
    auto stream = Open(package.substr(0, cut));
    std::string out;
    EXPECT_EQ(ReadError(*stream, &out), kEndMissing) << cut;
    EXPECT_EQ(original.compare(0, out.size(), out), 0) << "not a prefix, cut at " << cut;
    EXPECT_LT(out.size(), original.size()) << cut;
    if (cut == 100) {
      EXPECT_EQ(out.size(), 0u);  // the first block is incomplete
    } else {
      EXPECT_GT(out.size(), previous.size()) << cut;
    }
    previous = out;
  }
  // Cut in the end-of-stream marker: every block is complete.
  auto stream = Open(package.substr(0, package.size() - 1));
  std::string out;
  EXPECT_EQ(ReadError(*stream, &out), kEndMissing);
  EXPECT_TRUE(out == original);
}

TEST_F(DecompressionTest, EndedTellsAWholeStreamFromOneCutShort) {
  const std::string package = Compress(PseudoRandomBytes(50000, 9));
  for (size_t cut : {size_t{0}, size_t{1}, package.size() / 2}) {
    auto stream = Open(package.substr(0, package.size() - cut));
    EXPECT_EQ(ReadError(*stream), cut == 0 ? "no error" : kEndMissing) << cut;
    EXPECT_EQ(stream->Ended(), cut == 0) << cut;
  }
  auto stream = Open(package);
  ReadAll(*stream);
  // Rewinding starts the decoding over, so an end reached earlier no longer counts.
  stream->Seek(0, soBeginning);
  EXPECT_FALSE(stream->Ended()) << "after a rewind";
}

TEST_F(DecompressionTest, APackageCutRightAfterABlockGivesAllOfItInReadsOfAnySize) {
  // Three blocks; the package is cut where a block's last bit is in its last byte: after the
  // first, and after the last (the end-of-stream marker missing).
  const std::string original = PseudoRandomBytes(250000, 10);
  const std::string package = Compress(original, 1);
  const std::vector<size_t> blocks = BitOffsetsOf(package, 0x314159265359u);
  const std::vector<size_t> end = BitOffsetsOf(package, 0x177245385090u);
  ASSERT_EQ(blocks.size(), 3u);
  ASSERT_EQ(end.size(), 1u);
  for (const size_t bit : {blocks[1], end[0]}) {
    // Rounds up to whole bytes: for bit 803, (803 + 7) / 8 = 101 bytes, which hold bits 0 to 807,
    // the block's last bits and a few of the next marker.
    const std::string cut = package.substr(0, (bit + 7) / 8);
    bool ended;
    const std::string expected = LibraryStreaming(cut, ended);
    ASSERT_FALSE(ended);
    ASSERT_GT(expected.size(), 65536u) << bit;
    ASSERT_EQ(original.compare(0, expected.size(), expected), 0) << bit;
    // Sizes just below, at and above 65536, and one larger than the whole output.
    for (const int32_t size : {1, 1000, 4096, 32768, 65535, 65536, 65537, 100000, 1 << 20}) {
      auto stream = Open(cut);
      std::vector<char> buffer(static_cast<size_t>(size));
      std::string out;
      std::string error = "no error";
      try {
        for (int32_t got; (got = stream->Read(buffer.data(), size)) > 0;) {
          ASSERT_TRUE(got == size || out.size() + got == expected.size())
              << "a short read before the end of the complete blocks, size " << size;
          out.append(buffer.data(), static_cast<size_t>(got));
        }
      } catch (const EBZCompressionError& e) {
        error = e.Message;
      }
      EXPECT_EQ(out.size(), expected.size()) << "cut at bit " << bit << ", reads of " << size;
      EXPECT_TRUE(out == expected) << "cut at bit " << bit << ", reads of " << size;
      EXPECT_EQ(error, kEndMissing) << "cut at bit " << bit << ", reads of " << size;
      // The failure is lasting: another read raises it again instead of reporting a normal end
      // with 0.
      EXPECT_EQ(ReadError(*stream), kEndMissing) << "again, reads of " << size;
    }
  }
}

TEST_F(DecompressionTest, DecodeStepsReportTheSourceInPiecesOfTheBuffer) {
  const std::string package = Compress(PseudoRandomBytes(150000, 6));
  ASSERT_GT(package.size(), 131072u);
  auto stream = Open(package);
  std::vector<int64_t> positions;
  stream->OnDecodeStep = [&](TObject* sender) {
    EXPECT_EQ(sender, stream.get());
    const int64_t position = Package->GetPosition();
    // Several steps may fall within one piece, so repeated positions are noted once.
    if (positions.empty() || positions.back() != position) positions.push_back(position);
  };
  ReadAll(*stream);
  EXPECT_EQ(positions, (std::vector<int64_t>{65536, 131072, static_cast<int64_t>(package.size())}));
}

TEST_F(DecompressionTest, ReadGoesOnWhereItStoppedWhenTheSourceWasMoved) {
  const std::string original = PseudoRandomBytes(300000, 7);
  auto stream = Open(Compress(original));
  std::string out(1000, '\0');
  ASSERT_EQ(stream->Read(out.data(), 1000), 1000);
  // The rest of the package is still to be fetched, so the stream has to return to its own place
  // in the source, not go on from where the source now stands.
  Package->Seek(0, soBeginning);
  out += ReadAll(*stream);
  EXPECT_TRUE(out == original);
}

TEST_F(DecompressionTest, StartsAtTheSourcesPositionAtConstruction) {
  WriteFileBytes(Dir / "p.bz2", "HEADER" + Compress("payload"));
  TFileStream package(Dir / "p.bz2", platform::FileMode::OpenReadDenyWrite);
  package.Seek(6, soBeginning);
  // Must be constructed after the Seek: from position 0 it would meet "HEADER" instead of a bzip2
  // signature.
  TBZDecompressionStream stream(&package);
  EXPECT_EQ(ReadAll(stream), "payload");
}

TEST_F(DecompressionTest, SeekReadsForwardAndRewindsButRefusesTheRest) {
  const std::string original = PseudoRandomBytes(100000, 8);
  auto stream = Open(Compress(original));
  char buffer[10];
  EXPECT_EQ(stream->Seek(0, soCurrent), 0);
  // Going forward means decoding and discarding: 500 bytes here, and 1490 for the seek from 510 to
  // 2000 below.
  EXPECT_EQ(stream->Seek(500, soCurrent), 500);
  ASSERT_EQ(stream->Read(buffer, 10), 10);
  EXPECT_EQ(std::string(buffer, 10), original.substr(500, 10));
  EXPECT_EQ(stream->Seek(2000, soBeginning), 2000);
  ASSERT_EQ(stream->Read(buffer, 10), 10);
  EXPECT_EQ(std::string(buffer, 10), original.substr(2000, 10));
  EXPECT_EQ(stream->Seek(0, soBeginning), 0);
  ASSERT_EQ(stream->Read(buffer, 10), 10);
  EXPECT_EQ(std::string(buffer, 10), original.substr(0, 10));
  EXPECT_EQ(stream->Seek(1000000, soCurrent), 100000);  // stops at the end of the data

  const auto refused = [&](auto operation) {
    try {
      operation();
    } catch (const EBZDecompressionError& e) {
      return e.Message;
    }
    return std::string("no error");
  };
  // The position is now 100000, so both -1 from here and 5 from the beginning go backward; of
  // backward moves, only the one to 0 is accepted.
  const std::string invalid = "Invalid stream operation";
  EXPECT_EQ(refused([&] { stream->Seek(0, soEnd); }), invalid);
  EXPECT_EQ(refused([&] { stream->GetSize(); }), invalid);
  EXPECT_EQ(refused([&] { stream->Seek(-1, soCurrent); }), invalid);
  EXPECT_EQ(refused([&] { stream->Seek(5, soBeginning); }), invalid);
  EXPECT_EQ(refused([&] { stream->Write("x", 1); }), invalid);
}

// libbz2 built without stdio leaves bz_internal_error to its user; the hook is called directly
// here, and its number is carried into the message.
TEST(BZip2Errors, TheInternalErrorHookRaisesCompressionError) {
  try {
    bz_internal_error(1007);
    FAIL() << "no error";
  } catch (const EBZip2Error& e) {
    EXPECT_EQ(e.Message, "Compression Error 1007");
  }
}

}  // namespace
