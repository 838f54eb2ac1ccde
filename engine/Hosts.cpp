#include "engine/GetFilesThr.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "util/Exceptions.h"
#include "util/Misc.h"
#include "util/TextFile.h"

void GFilesThread::ApplyHosts(const TStringList& entries) {
  if (entries[0] == "FAIL") return;
  std::string windows;
  if (!platform::WindowsFolder(windows)) return;
  const std::string etc = windows + "\\system32\\drivers\\etc\\";
  const std::string path =
      platform::FileExists(etc + "hosts.msn") ? etc + "hosts.msn" : etc + "hosts";

  TTextFile hosts(path);
  hosts.Reset();
  std::vector<std::string> lines;
  for (std::string line; hosts.ReadLine(line);) lines.push_back(Trim(line));

  std::vector<std::string> block = {"#-------- Added by Vexbrook --------"};
  for (const std::string& entry : entries) {
    const TStringList fields = SplitFields(entry, "|");
    const std::string& host = fields[0];
    const std::string& ip = fields[1];
    enum { None, Keep, Add } decision = None;
    for (std::string& line : lines) {
      if (FindText(1, line, host) == 0 || line[0] == '#') continue;
      if (FindText(1, line, ip + "\t") > 0 || FindText(1, line, ip + " ") > 0) {
        decision = Keep;
      } else {
        line = "#" + line;
        decision = Add;
      }
    }
    if (decision != Keep) block.push_back(ip + "\t" + host);
  }
  block.push_back("#-----------------");
  if (block.size() <= 2) return;

  // The new content goes to a file beside the old one, which it then replaces in one step: a
  // failure part-way leaves the old content.
  const std::string temporary = CreateTemporaryFile(path);
  try {
    {
      platform::File out(temporary, platform::FileMode::CreateExclusive);
      if (!out.IsOpen())
        throw EInOutError("Cannot write \"" + path + "\": " + platform::LastErrorMessage());
      StatusText = "Applying changes to Hosts";
      Synchronize(&GFilesThread::ShowStatus);
      std::string content;
      for (const auto* part : {&lines, &block})
        for (const std::string& line : *part) content += line + "\r\n";
      if (out.Write(content.data(), static_cast<int32_t>(content.size())) !=
              static_cast<int32_t>(content.size()) ||
          !out.Close())
        throw EInOutError("Cannot write \"" + path + "\": " + platform::LastErrorMessage());
    }
    hosts.Close();
    if (!platform::MoveFileOver(temporary, path))
      throw EInOutError("Cannot replace \"" + path + "\": " + platform::LastErrorMessage());
  } catch (...) {
    platform::RemoveFile(temporary);
    throw;
  }
  StatusText = "Hosts file chamged";
  Synchronize(&GFilesThread::ShowStatus);
}
