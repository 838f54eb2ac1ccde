#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/RequestsAhead.h"
#include "engine/UpdateWindow.h"
#include "engine/md5.h"
#include "platform/handover.h"
#include "util/Object.h"
#include "util/Stream.h"
#include "util/StringList.h"

// The update worker: one update run of the installation in the base folder. It changes the
// window only through the hand-over procedures below, which run on the window thread while
// the worker waits.
class GFilesThread : public TObject {
 public:
  GFilesThread(IUpdateWindow& window, platform::HandOver& handOver);

  // Runs Execute on a thread of its own, which frees the worker when the run ends. The window
  // and the hand-over must outlive the run (they live as long as the program).
  static void Start(std::unique_ptr<GFilesThread> worker);
  // One update run of the installation in the current folder.
  void Execute();

  // Fetches url into localPath, handing the bytes received so far to the file gauge after every
  // chunk when reportProgress is set. A body longer than largest bytes ends after largest + 1, as
  // one that broke off. False only when the URL cannot be opened (nothing is written then); raises
  // EInOutError when the local file cannot be created or written.
  bool DownloadFile(const std::string& url, const std::string& localPath, bool reportProgress,
                    int64_t largest);
  // Decompresses the package at packagePath into targetPath (created or emptied) and deletes the
  // package, also after a failure once it could be opened. A package that ends before its bzip2
  // stream does raises once what it holds is extracted. Returns the digest of what it wrote, so
  // that the file need not be read again to be checked.
  TMD5Digest ExtractPackage(const std::string& packagePath, const std::string& targetPath);
  // Queues in Pending the entries of section whose files are missing or differ.
  void CheckFiles(const TStringList& section);
  // Installs every pending entry; leaves the final status in StatusText.
  void InstallFiles();
  static void DeleteFolder(const std::string& path);
  // Merges the list's host entries into the Windows hosts file.
  void ApplyHosts(const TStringList& entries);
  // Fetches the launcher named by the list's self entry when it differs from the installed one,
  // and starts the script that swaps it in.
  void CheckSelfUpdate(const std::string& entry);
  void WriteUpdateScript(const std::string& name);

  int32_t GaugeValue = 0;
  std::string StatusText;
  TStringList Pending;
  int32_t BackupFlag = 0;
  int32_t KnownRevision = -1;
  bool FullCheck = false;
  int32_t GaugeSel = 0;
  std::string BaseUrl;
  // The patch base URLs of further update hosts (mirrors), tried after BaseUrl's in this order: a
  // run takes the list of the first host that gives a good one, and a package that cannot be had
  // from one host is fetched from the next.
  std::vector<std::string> Mirrors;
  std::string SelfEntry;
  std::string BaseDir;
  // The public key (base64) that signs the lists this launcher accepts; empty: any list.
  std::string ListKey;
  // The lowest revision of a signed list this launcher accepts, whatever KnownRevision says: a
  // player with no stored revision cannot be handed an older release.
  int32_t MinRevision = 0;
  // Writes the hosts file (WriteHostsFile); the tests put a refusal in its place.
  std::function<void(const std::string& path, const std::string& content,
                     const std::function<void()>& opened)>
      WriteHosts;
  // Merges host entries in a copy of this program with administrator rights (MergeHostsElevated):
  // false when the player declined or it failed. Empty: a refused hosts file ends the run.
  std::function<bool(const TStringList& entries)> MergeHostsElevated;
  // Starts the script that swaps a new launcher in (RunProgram); the tests record it instead.
  std::function<void(const std::string& path)> StartUpdateScript;

 private:
  // What fetching an entry's package from the update hosts came to.
  enum class TFetched {
    Nowhere,    // no host could be opened
    Refused,    // every package fetched was refused
    Installed,  // one was taken
  };

  std::vector<std::string> Hosts() const;
  std::vector<std::string> PackageHosts() const;
  bool TakeList(const std::string& path);
  bool TakeListFrom(const std::string& base, const std::string& path);
  bool FetchList(const std::string& base, const std::string& package);
  bool IsUsableList(const std::string& path);
  // Decodes package into target, showing the package's position on the file gauge at each step.
  void DecompressStream(TStream& package, TStream& target);
  void OnExtractProgress(TObject* Sender);
  void ReadList();
  bool Download(std::unique_ptr<TBodyAhead> request, const std::string& localPath,
                bool reportProgress);
  TFetched FetchPackage(const std::string& name, int32_t size, const std::string& package,
                        const std::function<void()>& starting, const std::function<bool()>& take);
  std::vector<std::string> FilesToDigest(const TStringList& section) const;
  bool InstallEntry(const std::string& path, const std::string& digest);
  void OpenAhead(int& opened);
  // The URL of the package of the listed path on the host at base; empty when the path is no
  // text here.
  std::string PackageUrl(const std::string& base, const std::string& path) const;
  // The empty file beside target that its new content goes to first.
  std::string CreateTemporaryFile(const std::string& target);

  void Synchronize(void (GFilesThread::*procedure)());
  void ShowStatus();
  void SetGaugeMax();
  void ShowFileProgress();
  void ShowTotalProgress();
  void StoreRevision();
  void HideButtons();
  void ShowButtons();

  TStream* SourceStream = nullptr;  // the package being decoded
  IUpdateWindow& Window;
  platform::HandOver& Hand;
  // The install pass's requests for the current entry and those after it.
  TRequestsAhead RequestsAhead;
  std::optional<int32_t> SignedRevision;  // the accepted signature's, when lists are signed
  size_t ListHost = 0;                    // of Hosts(): the one the run's list came from
};
