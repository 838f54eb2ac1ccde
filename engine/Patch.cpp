#include "engine/Patch.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Blake2b.h"
#include "engine/DeltaPatch.h"
#include "engine/Download.h"
#include "engine/PutInPlace.h"
#include "platform/error.h"
#include "util/Exceptions.h"
#include "util/Misc.h"
#include "util/Stream.h"

namespace {

constexpr int32_t kPiece = 1 << 20;

// Whether the file at path has the size and the BLAKE2b digest that the signed list gives the
// delta: the delta's parser never reads bytes the list does not vouch for. Raises when the file
// cannot be read.
bool IsListedDelta(platform::ISystem& system, const std::string& path, const TDelta& delta) {
  const std::unique_ptr<platform::ISystemFile> file =
      system.Open(path, platform::FileMode::OpenReadDenyWrite);
  if (!file) platform::RaiseLastError("Cannot open", path);
  TBlake2b hash;
  std::vector<char> buffer(kPiece);
  int64_t size = 0;
  for (int32_t got; (got = file->Read(buffer.data(), kPiece)) != 0;) {
    if (got < 0) throw EReadError("Cannot read " + path);
    size += got;
    if (size > delta.Size) return false;
    hash.Update(buffer.data(), static_cast<size_t>(got));
  }
  return size == delta.Size && hash.FinalHex() == delta.Blake2b;
}

// A gauge value for value of total bytes: bytes, or halved as often as a total of 2 GiB or more
// needs to fit the gauge.
int32_t GaugeValue(int64_t value, int64_t total) {
  for (; total > INT32_MAX; total >>= 1) value >>= 1;
  return static_cast<int32_t>(value);
}

// Applies the listed delta at deltaPath to the installed file at basePath into the file at
// temporary, showing the output written on the file gauge as it goes.
TMD5Digest Apply(TRunContext& run, const std::string& deltaPath, const std::string& basePath,
                 const std::string& temporary) {
  TFileStream target(run.System, temporary, platform::FileMode::CreateExclusive);
  int64_t shownTotal = -1;
  try {
    const TMD5Digest digest =
        ApplyDelta(run.System, deltaPath, basePath, target, [&](int64_t done, int64_t total) {
          if (total != shownTotal) run.Report.GaugeMax(0, GaugeValue(total, total));
          shownTotal = total;
          run.Report.FileProgress(GaugeValue(done, total));
        });
    run.Report.FileProgress(0);
    return digest;
  } catch (...) {
    run.Report.FileProgress(0);
    throw;
  }
}

}  // namespace

// An entry is patched when the verification found its file with the digest that a listed delta
// applies to, and that delta is smaller than the entry's package (else the package costs no more).
// An installed file is the base of its first pending entry only: a path queued twice (listed in
// both sections) is patched once, and its second entry comes as its package, as before.
std::vector<const TDelta*> ChooseDeltas(TRunContext& run, const TStringList& pending) {
  std::vector<const TDelta*> chosen(static_cast<size_t>(pending.Count()), nullptr);
  for (int i = 0; i < pending.Count() && !run.InstalledDigests.empty(); ++i) {
    const TStringList fields = SplitFields(pending[i], "|");
    if (fields.Count() < 3) break;  // the pass ends at this entry
    const auto installed = run.InstalledDigests.find(fields[2]);
    if (installed == run.InstalledDigests.end()) continue;
    const TDelta* delta = run.Deltas.Find(fields[1], DigestToHex(installed->second));
    run.InstalledDigests.erase(installed);
    int32_t packageSize;
    if (delta && TryStrToInt(fields[0], packageSize) && delta->Size < packageSize)
      chosen[static_cast<size_t>(i)] = delta;
  }
  return chosen;
}

// The delta is fetched as a package is, from the same hosts in turn, and taken from a host only
// when its bytes are those the list names; once taken, whatever goes wrong (a base that changed
// since the verification, a delta that does not fit it, a result of another digest, a file that
// cannot be written) is no fault of the host, and the caller falls back to the package. The
// delta's download never stays.
bool PatchFile(TRunContext& run, const std::string& path, const std::string& digest,
               const TDelta& delta, const std::function<void()>& downloaded) {
  const std::string target = run.BaseDir + path;
  bool patched = false;
  FetchServed(
      run, DeltaName(delta), delta.Size, DeltaPartName(delta.NewDigest, delta.BaseDigest),
      [&] {
        run.Report.Status("Downloading " + path);
        run.Report.GaugeMax(0, delta.Size);
      },
      [&](const std::string& part) {
        downloaded();
        bool listed = false;
        try {
          listed = IsListedDelta(run.System, part, delta);
        } catch (const std::exception&) {
        }
        if (listed)
          patched = PutInPlace(run, path, digest, [&](const std::string& temporary) {
            return Apply(run, part, target, temporary);
          });
        run.System.RemoveFile(part);
        return listed;
      });
  return patched;
}
