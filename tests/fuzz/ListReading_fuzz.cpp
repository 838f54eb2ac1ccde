// The publishing tool's reading of a served list package, and what verify does with each entry
// before it fetches the entry's package: the check of the name and its decoding from the code
// page. The tool reports a damaged package (EBZip2Error) and lines that are no entries (problems);
// anything else that comes out is a finding.
//
// Changes to a package's bytes rarely survive bzip2's checksums, so most changes go to the list
// inside a package, which is then compressed again.
#include <bzlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/BZip2.h"
#include "engine/Paths.h"
#include "platform/codepage.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/publish/common/ListReading.h"
#include "util/Stream.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr unsigned kVerifyCodePage = 1252;  // verify's default
constexpr unsigned kLargestList = 1 << 16;

bool IsDigest(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void CheckEntry(const ListEntry& entry, bool self) {
  fuzz::Check(
      !entry.Name.empty() && entry.Name.find('|') == std::string::npos && IsDigest(entry.Md5),
      "an entry has a name without | and a digest");
  // Verify's checks before the package is fetched, for what they do with any name.
  std::string path;
  platform::FromCodePage(entry.Name, kVerifyCodePage, path);
  if (self)
    IsPlainFileName(entry.Name);
  else
    IsPlainRelativePath(entry.Name);
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  static std::vector<char> list(kLargestList), package(kLargestList);
  auto listSize = static_cast<unsigned>(list.size());
  if (seed % 4 == 0 ||
      BZ2_bzBuffToBuffDecompress(list.data(), &listSize, reinterpret_cast<char*>(data),
                                 static_cast<unsigned>(size), 0, 0) != BZ_OK)
    return LLVMFuzzerMutate(data, size, maxSize);
  listSize = static_cast<unsigned>(
      LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(list.data()), listSize, list.size()));
  auto packageSize = static_cast<unsigned>(std::min(package.size(), maxSize));
  if (BZ2_bzBuffToBuffCompress(package.data(), &packageSize, list.data(), listSize, 1, 0, 0) !=
      BZ_OK)
    return LLVMFuzzerMutate(data, size, maxSize);
  std::copy_n(package.data(), packageSize, data);
  return packageSize;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz::Text(data, size);
  TBytesStream package(bytes);
  std::vector<std::string> problems;
  FileList list;
  try {
    list = ReadListPackage(package, problems);
  } catch (const EBZip2Error&) {
    return 0;
  }
  if (list.Self) CheckEntry(*list.Self, true);
  for (const auto* section : {&list.Critical, &list.Normal})
    for (const ListEntry& entry : *section) CheckEntry(entry, false);
  return 0;
}
