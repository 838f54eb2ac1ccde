#include "platform/file_mapping.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/mapped_file.h"

namespace platform {

namespace {
constexpr size_t kFaultInAheadFrom = size_t{1} << 20;
// Files up to this size are read into a buffer of the thread's own rather than mapped: reading
// costs less than making a mapping and taking its page faults (a fifth less time natively for the
// digests of a game's many small and middling files, a quarter less under Wine).
constexpr size_t kReadUpTo = size_t{4} << 20;

// Reads one byte of every page so that the system maps them all in.
void FaultIn(const MappedFile::View& view) {
  const auto* bytes = static_cast<const volatile uint8_t*>(view.Data);
  uint8_t sink = 0;
  for (size_t i = 0; i < view.Size; i += 4096) sink = static_cast<uint8_t>(sink ^ bytes[i]);
  (void)sink;
}
}  // namespace

bool VisitMappedFile(const std::string& path, size_t viewBytes, const ViewVisitor& visit) {
  const MappedFile file(path);
  if (!file.IsOpen()) return false;
  const uint64_t size = file.Size();
  if (size <= std::min(kReadUpTo, viewBytes)) {
    thread_local const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kReadUpTo]);
    const int64_t got = file.ReadStart(buffer.get(), static_cast<size_t>(size));
    if (got != static_cast<int64_t>(size)) return false;
    visit(buffer.get(), static_cast<size_t>(size));
    return true;
  }
  auto viewAt = [&](uint64_t offset) {
    return file.Map(offset, static_cast<size_t>(std::min<uint64_t>(viewBytes, size - offset)));
  };
  MappedFile::View current = viewAt(0);
  bool currentFaultedIn = false;
  for (uint64_t offset = 0; offset < size;) {
    if (!current.Data) return false;
    const uint64_t nextOffset = offset + current.Size;
    MappedFile::View next = nextOffset < size ? viewAt(nextOffset) : MappedFile::View();
    {
      // Page faults cost about a fifth of the digest's time: for a file of several views, taking
      // them on another core, ahead of the visitor, hides that cost. A file of one view is not
      // worth a thread: starting one costs more than its faults under Wine, and the digests ahead
      // keep the second core busy with the next file meanwhile.
      const bool faultCurrent = !currentFaultedIn && current.Size >= kFaultInAheadFrom;
      std::optional<std::jthread> prefetch;
      if (next.Data)
        prefetch.emplace([&, faultCurrent] {
          if (faultCurrent) FaultIn(current);
          if (next.Data) FaultIn(next);
        });
      visit(current.Data, current.Size);
    }
    currentFaultedIn = next.Data != nullptr;
    offset = nextOffset;
    current = std::move(next);
  }
  return true;
}

MappedFile::View::View(View&& other) noexcept
    : Data(std::exchange(other.Data, nullptr)), Size(std::exchange(other.Size, 0)) {}

MappedFile::View& MappedFile::View::operator=(View&& other) noexcept {
  if (this != &other) {
    View old(std::move(*this));
    Data = std::exchange(other.Data, nullptr);
    Size = std::exchange(other.Size, 0);
  }
  return *this;
}

}  // namespace platform
