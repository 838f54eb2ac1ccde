#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/BodyAhead.h"
#include "engine/RunContext.h"
#include "util/StringList.h"

// Fetches url into localPath, handing the bytes received so far to the file gauge after every
// chunk when reportProgress is set. A body longer than largest bytes ends after largest + 1, as
// one that broke off. A request the install pass opened ahead for url is taken. False only when
// the URL cannot be opened (nothing is written then); raises EInOutError when the local file
// cannot be created or written.
bool DownloadFile(TRunContext& run, const std::string& url, const std::string& localPath,
                  bool reportProgress, int64_t largest);

// What fetching a served file from the update hosts came to.
enum class TFetched {
  Nowhere,    // no host could be opened
  Refused,    // every file fetched was refused or came short
  Installed,  // one was taken
};

// Fetches the served file that the list names name ("data\maps.dat.bz2" or
// "deltas\<new>-<base>.gpd"), listed with size bytes, from the update hosts in turn, the list's
// first, into its part partName in the parts folder, going on with what an earlier download left
// there, until take(path of the part) takes one; take removes the part, whatever it decides. A
// part cut short stays for the next host or the next run. starting is called before each host's
// turn. Raises EInOutError when the part cannot be written.
TFetched FetchServed(TRunContext& run, const std::string& name, int64_t size,
                     const std::string& partName, const std::function<void()>& starting,
                     const std::function<bool(const std::string&)>& take);

// Removes the parts in the parts folder other than those of the pending entries' packages, of the
// self entry's package and those named in keep (the chosen deltas'), which the install pass may go
// on with.
void RemoveOtherParts(TRunContext& run, const TStringList& pending,
                      const std::vector<std::string>& keep);

// The URL of the file that the list names name on the host at base; empty when the name is no
// text here.
std::string ServedFileUrl(const std::string& base, const std::string& name);
