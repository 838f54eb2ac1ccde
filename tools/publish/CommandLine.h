#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/publish/common/FileList.h"

struct BuildOptions {
  std::string ReleaseDir;
  std::string PatchDir;
  int BlockSize = 9;
  std::optional<int32_t> Revision;  // unset: one more than the published one
  bool Force = false;
  bool KeepOld = false;
  unsigned DeltaHistory = 3;  // earlier revisions that deltas are made from; 0: no deltas
  bool Backups = false;       // the launchers keep backups of replaced files in "backup"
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
  bool Json = false;         // the summary as one JSON object
  std::string ExpectedList;  // the MD5 of the list package that should be served; empty: any
};

struct UploadOptions {
  std::string ServedDir;
  std::string Remote;                  // an rclone remote path ("s3:bucket/upd/patch")
  std::string Rclone;                  // the rclone program; empty: the one on PATH
  int64_t KeepRemoved = 24 * 60 * 60;  // seconds that unlisted packages stay on the remote
  std::string VerifyUrl;               // verify what this URL serves after the upload; empty: not
  std::string PublicKey;               // with VerifyUrl, also check the list's signature
  unsigned CodePage = 1252;
  unsigned Jobs = 1;
  bool Quiet = false;
  bool DryRun = false;  // tell what would be sent and removed, and change nothing
  bool Json = false;    // the summary as one JSON object

  bool operator==(const UploadOptions&) const = default;
};

struct Command {
  enum class Action { Build, Verify, Upload, Help, Version };

  Action What = Action::Help;
  BuildOptions Build;
  VerifyOptions Verify;
  UploadOptions Upload;
  std::string HelpText;  // for Help: the whole manual (--help), or the short help of -h or "help"
};

// The command that the arguments after the program's name ask for. Raises EUsage.
Command ParseCommandLine(const std::vector<std::string>& args);
