#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "util/Exceptions.h"
#include "util/StringList.h"

// The hosts file under the system's Windows folder ("hosts.msn" when it exists); false when the
// system cannot tell its Windows folder.
bool HostsFilePath(platform::ISystem& system, std::string& path);
// The file's lines, trimmed. Raises EInOutError.
std::vector<std::string> ReadHostsLines(platform::ISystem& system, const std::string& path);
// The hosts file's new content with the list's entries merged into its lines; empty when every
// entry is in place already. A line is in place for an entry when its address field is the
// entry's address and one of its host-name fields the entry's host name (in any case). Raises
// EStringListError for an entry without two fields, EConvertError for one whose address is no
// IPv4 or IPv6 address or whose host name is none (IsHostName).
std::string MergeHosts(std::vector<std::string> lines, const TStringList& entries);
// Puts content in place of the hosts file at path. Calls opened once the new content can be
// written. Raises EAccessDenied when the system refuses it for lack of rights, EInOutError for
// any other failure; the old content is then as it was.
void WriteHostsFile(platform::ISystem& system, const std::string& path, const std::string& content,
                    const std::function<void()>& opened);
// The entries as one word for a command line, and back.
std::string EncodeHostsEntries(const TStringList& entries);
TStringList DecodeHostsEntries(const std::string& word);
// The whole merge, with no window. Raises as the parts.
void MergeHostsFile(platform::ISystem& system, const TStringList& entries);
// The command-line switch of the launcher's copy that merges the entries of the word that follows
// it, and does nothing else.
constexpr char kMergeHostsSwitch[] = "--merge-hosts";
// What that copy does, through system (the real one when none is given): 0 when the entries are
// merged, 1 when the merge failed.
int MergeHostsCommand(const std::string& word);
int MergeHostsCommand(platform::ISystem& system, const std::string& word);
// Runs that copy of the running launcher with administrator rights and waits for it; false when
// the player declined or the merge failed.
bool MergeHostsElevated(platform::ISystem& system, const TStringList& entries);
