/*
 * Implements byte streams over a string in memory and over a system file handle, beneath helpers
 * built on the virtual Seek and Write. The memory stream tracks its own Position, while the file
 * stream passes seeks to its handle. A failed file transfer comes back as 0 bytes; for a write,
 * WriteBuffer turns that into EWriteError.
 */
#include "util/Stream.h"

#include <algorithm>

#include "platform/error.h"
#include "util/Exceptions.h"

int64_t TStream::GetSize() {
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  // A short write counts as a failure too; a Count of 0 never reaches Write.
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int32_t TBytesStream::Read(void* Buffer, int32_t Count) {
  const auto n = static_cast<int32_t>(
      std::min(static_cast<size_t>(Count), Bytes.size() - static_cast<size_t>(Position)));
  std::copy_n(Bytes.data() + Position, n, static_cast<char*>(Buffer));
  Position += n;
  return n;
}

int32_t TBytesStream::Write(const void*, int32_t) { throw EWriteError("The stream is read-only"); }

int64_t TBytesStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const auto size = static_cast<int64_t>(Bytes.size());
  const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? Position : size;
  // Keeps Position within 0..size, which the unsigned subtraction in Read relies on: with 10
  // bytes, Seek(5, soEnd) lands at 10 and the next Read gives 0.
  Position = std::clamp<int64_t>(base + Offset, 0, size);
  return Position;
}

TFileStream::TFileStream(const std::string& FileName, platform::FileMode Mode)
    : TFileStream(platform::RealSystem(), FileName, Mode) {}

TFileStream::TFileStream(platform::ISystem& System, const std::string& FileName,
                         platform::FileMode Mode)
    : Handle(System.Open(FileName, Mode)) {
  if (Handle) return;
  const std::string reason = platform::LastErrorMessage();
  // Every mode but OpenReadDenyWrite is reported as a failed creation.
  if (Mode != platform::FileMode::OpenReadDenyWrite)
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + reason);
  throw EFOpenError("Cannot open file \"" + FileName + "\". " + reason);
}

// A failing read counts as the end of the data.
int32_t TFileStream::Read(void* Buffer, int32_t Count) {
  const int32_t done = Handle->Read(Buffer, Count);
  return done < 0 ? 0 : done;
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
  const int32_t done = Handle->Write(Buffer, Count);
  return done < 0 ? 0 : done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Indexed by TSeekOrigin, so the entries must keep that enum's order.
  static constexpr platform::SeekOrigin kOrigin[] = {
      platform::SeekOrigin::Begin, platform::SeekOrigin::Current, platform::SeekOrigin::End};
  return Handle->Seek(Offset, kOrigin[Origin]);
}
