#include "engine/Extraction.h"

#include <algorithm>
#include <memory>

#include "engine/BZip2.h"
#include "util/Stream.h"

namespace {

// A file created (or emptied) to be written, whose content is digested as it is written.
class TDigestingFileStream : public TFileStream {
 public:
  TDigestingFileStream(platform::ISystem& system, const std::string& path)
      : TFileStream(system, path, platform::FileMode::CreateExclusive) {}

  int32_t Write(const void* Buffer, int32_t Count) override {
    const int32_t done = TFileStream::Write(Buffer, Count);
    Context.Update(Buffer, static_cast<size_t>(std::max(done, 0)));
    return done;
  }
  TMD5Digest Digest() { return Context.Final(); }

 private:
  TMD5Context Context;
};

// Decodes package into target, showing the package's position on the file gauge at each step.
void DecompressStream(IRunReport& report, TStream& package, TStream& target) {
  report.GaugeMax(0, static_cast<int32_t>(package.GetSize()));  // the low 32 bits, as it takes
  try {
    DecompressInto(package, target, [&](TObject*) {
      report.FileProgress(static_cast<int32_t>(package.GetPosition()));
    });
  } catch (...) {
    report.FileProgress(0);
    throw;
  }
  report.FileProgress(0);
}

}  // namespace

TMD5Digest ExtractPackage(TRunContext& run, const std::string& packagePath,
                          const std::string& targetPath) {
  std::unique_ptr<TFileStream> package;
  TMD5Digest digest;
  try {
    package = std::make_unique<TFileStream>(run.System, packagePath,
                                            platform::FileMode::OpenReadDenyWrite);
    TDigestingFileStream target(run.System, targetPath);
    DecompressStream(run.Report, *package, target);
    digest = target.Digest();
  } catch (...) {
    package.reset();
    run.System.RemoveFile(packagePath);
    throw;
  }
  package.reset();
  run.System.RemoveFile(packagePath);
  return digest;
}
