#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/publish/FileList.h"

struct BuildOptions {
  std::string ReleaseDir;
  std::string PatchDir;
  int BlockSize = 9;
  std::optional<int32_t> Revision;  // unset: one more than the published one
  bool Force = false;
  bool KeepOld = false;
  bool Backups = false;  // the launchers keep backups of replaced files in "backup"
  std::vector<HostEntry> Hosts;
  std::optional<bool> ModHosts;  // unset: whether there are hosts
  std::string Self;              // empty: no [self] section
  std::vector<std::string> Critical;
  unsigned CodePage = 1252;
  unsigned Jobs = 1;
  bool Quiet = false;
  bool DryRun = false;       // tell what the publish would change, and write nothing
  bool Json = false;         // the summary as one JSON object
  std::string SecretKey;     // a minisign secret key file: the list is signed; empty: not signed
  std::string PasswordFile;  // its password is the first line of this file; empty: not given
};

struct VerifyOptions {
  std::string Target;     // a folder or an http:// URL
  std::string PublicKey;  // a minisign public key file: the list's signature is checked too
  unsigned CodePage = 1252;
  unsigned Jobs = 1;
  bool Quiet = false;
  bool Json = false;  // the summary as one JSON object
};

struct Command {
  enum class Action { Build, Verify, Help, Version };

  Action What = Action::Help;
  BuildOptions Build;
  VerifyOptions Verify;
  std::string HelpText;  // for Help: the whole manual (--help), or the short help of -h or "help"
};

// The command that the arguments after the program's name ask for. Raises EUsage.
Command ParseCommandLine(const std::vector<std::string>& args);
