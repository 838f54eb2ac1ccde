#include "tools/publish/build/DropGuards.h"

#include <algorithm>

#include "engine/ListNames.h"
#include "engine/ListSignature.h"
#include "platform/files.h"
#include "tools/publish/common/WholeFile.h"

// What the release would silently take away from the served list, one line each, ending with how
// --force publishes it all the same: its self entry, host entries and ModHosts, critical files,
// its signature or its key. Empty when it takes nothing away.
std::vector<std::string> Drops(const FileList& served, const std::vector<Job>& jobs,
                               const BuildOptions& options, const TSecretKey* key) {
  std::vector<std::string> drops;
  if (served.Self && (options.Self.empty() || served.Self->Name != options.Self))
    drops.push_back("the published [self] entry " + served.Self->Name +
                    " would go: launchers would no longer update themselves from it (--self " +
                    served.Self->Name + " keeps it)");
  for (const HostEntry& host : served.Hosts)
    if (std::find(options.Hosts.begin(), options.Hosts.end(), host) == options.Hosts.end())
      drops.push_back("the published host entry " + host.Address + " " + host.Name +
                      " would go (--host " + host.Address + "=" + host.Name + " keeps it)");
  if (served.ModHosts && !options.ModHosts.value_or(!options.Hosts.empty()))
    drops.push_back("ModHosts would change from 1 to 0: launchers would merge no host entries");
  for (const ListEntry& entry : served.Critical)
    for (const Job& job : jobs)
      if (job.ListName == entry.Name && job.Where == Section::Normal)
        drops.push_back(job.File.Path +
                        " would move from [files_critical] to [files]: launchers would no longer "
                        "check it on every start (--critical keeps it)");
  const std::string signaturePath = options.PatchDir + "/" + kListSignature;
  if (platform::FileExists(signaturePath)) {
    if (!key) {
      drops.push_back(
          "the published list is signed and this one would not be: launchers built "
          "with a key would refuse it (--sign KEY_FILE signs it)");
    } else {
      try {
        const TSignature signature =
            ParseSignature(ReadSmallFile(signaturePath, "signature", kLargestListSignature));
        if (signature.KeyNumber != key->KeyNumber)
          drops.push_back("the published list is signed with the key " +
                          KeyNumberText(signature.KeyNumber) + ", --sign's key is " +
                          KeyNumberText(key->KeyNumber) +
                          ": launchers built with the published key would refuse this list");
      } catch (const ESignatureError&) {
        // A signature that cannot be read speaks for no key; it is replaced.
      }
    }
  }
  if (!drops.empty()) drops.push_back("--force publishes it all the same");
  return drops;
}
