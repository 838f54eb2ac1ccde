#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "engine/BZip2.h"
#include "engine/md5.h"
#include "tests/publish/PublishFixture.h"
#include "tools/publish/HttpStream.h"
#include "tools/publish/ListReading.h"
#include "tools/publish/Unpack.h"
#include "util/Misc.h"

namespace {

using Digests = std::map<std::string, std::set<std::string>>;

// What one client sees: the list, then every package it names. A package may already hold a
// newer version of its file than the list names, since changed packages go in place before the
// list; but it must be there, and be whole.
std::vector<std::string> FetchAsAClient(const std::string& url, const Digests& published) {
  std::vector<std::string> problems;
  FileList list;
  try {
    THttpStream package(url + "files.lst.bz2");
    list = ReadListPackage(package, problems);
  } catch (const EBZip2Error& e) {
    return {"files.lst.bz2: " + e.Message};
  }
  for (const auto* section : {&list.Critical, &list.Normal}) {
    for (const ListEntry& entry : *section) {
      TMD5Context digest;
      try {
        THttpStream package(url + ReplaceAll(entry.Name, "\\", "/") + ".bz2");
        Unpack(package, [&](const char* data, size_t size) { digest.Update(data, size); });
      } catch (const EBZip2Error& e) {
        problems.push_back(entry.Name + ": " + e.Message);
        continue;
      }
      const auto versions = published.find(entry.Name);
      if (versions == published.end() || !versions->second.count(DigestToHex(digest.Final())))
        problems.push_back(entry.Name + ": contents never published");
    }
  }
  return problems;
}

TEST_F(PublishTest, AClientReadingDuringPublishesNeverSeesAMissingOrPartialPackage) {
  // Every round changes some files and adds others; none leaves, so that a package named by any
  // list published so far stays on the server.
  constexpr int kRounds = 6, kFiles = 16;
  std::vector<std::map<std::string, std::string>> rounds(kRounds + 1);
  Digests published;
  for (int round = 0; round <= kRounds; ++round) {
    for (int f = 0; f < kFiles + 3 * round; ++f) {
      if (round > 0 && f % 4 != round % 4 && f < kFiles + 3 * (round - 1)) continue;
      const std::string path = "data/f" + std::to_string(f) + ".dat";
      const auto seed = static_cast<unsigned>(round * 100 + f);
      const std::string bytes = PseudoRandomBytes(20000 + 997u * static_cast<unsigned>(f), seed) +
                                std::string(30000, static_cast<char>('a' + round));
      rounds[static_cast<size_t>(round)][path] = bytes;
      published["data\\f" + std::to_string(f) + ".dat"].insert(Md5Hex(bytes));
    }
  }
  for (const auto& [path, bytes] : rounds[0]) Put(path, bytes);
  BuildOptions options = Options();
  options.Jobs = 1;
  Build(options);

  const std::string url = PatchUrl();
  std::atomic<bool> stop{false};
  std::atomic<int> fetches{0};
  std::vector<std::string> problems;
  std::thread client([&] {
    while (!stop) {
      const std::vector<std::string> found = FetchAsAClient(url, published);
      problems.insert(problems.end(), found.begin(), found.end());
      ++fetches;
    }
  });
  for (int round = 1; round <= kRounds; ++round) {
    for (const auto& [path, bytes] : rounds[static_cast<size_t>(round)]) Put(path, bytes);
    Build(options);
  }
  // One more whole fetch of the final release.
  for (const int seen = fetches; fetches < seen + 2;) std::this_thread::yield();
  stop = true;
  client.join();
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(Published().Normal.size(), static_cast<size_t>(kFiles + 3 * kRounds));
}

}  // namespace
