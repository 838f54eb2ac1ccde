#include "tools/publish/CommandLine.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "engine/HostAddress.h"
#include "platform/codepage.h"
#include "tools/publish/PublishErrors.h"

namespace {

const char kHelp[] =
    R"(Usage:
  glintpost-publish build RELEASE_DIR PATCH_DIR [options]
  glintpost-publish verify PATCH_DIR_OR_URL [options]
  glintpost-publish --help | --version

build: writes into PATCH_DIR (the folder served as /upd/patch/) one bzip2 package per file of
RELEASE_DIR (its relative path with ".bz2" appended) and the update list files.lst with its
package files.lst.bz2. Files whose digest and package are unchanged since the list already in
PATCH_DIR keep their packages; packages of files that left the release are removed. Clients
see the old release or the new one, never a mix: the list package is replaced last.

  --rev N            the list's revision (default: one more than the published one, or 1;
                     the last one there is, 2147483647, only when given here)
  --force            publish a revision lower than the published one, or over a published
                     list that cannot be read
  --self FILE        the launcher's program, a file at the top of RELEASE_DIR: listed in [self]
                     instead of the files sections
  --critical GLOB    files to list in [files_critical], checked on every start (repeatable);
                     "/" or "\" between folders, "*" and "?" within a name, "**" for any
                     number of folders; letters match in either case
  --host IP=NAME     a [hosts] entry (repeatable)
  --mod-hosts 0|1    the ModHosts setting (default: 1 when there are --host entries)
  --block-size 1..9  bzip2 block size, in 100 kB (default 9)
  --keep-old         keep the packages of files that left the release
  --backups          the launchers are built to keep backups of replaced files in the folder
                     "backup" at the top of the installation: the release may hold no such name
  --code-page N      the Windows code page the list's names are written in (default 1252)
  --jobs N           files hashed and compressed at once (default: the number of cores)
  --quiet            no progress line and no summary
  --sign KEY_FILE    sign the list with this minisign secret key: files.lst.bz2.minisig,
                     written before the list is replaced. An encrypted key's password comes
                     from --password-file, else from GLINTPOST_SIGN_PASSWORD, else it is asked
                     on the terminal. A signed list never goes back to a lower revision, not
                     even with --force: launchers built with the key refuse it; publish the old
                     content as a new revision. The published list's revision is taken only
                     when its signature verifies with the key; otherwise give --rev N
  --password-file FILE  the first line of FILE is the password of the key of --sign; keep the
                     file readable by the publishing account only

verify: fetches files.lst.bz2 and every package it names from PATCH_DIR or from an http:// URL,
and checks the list as the launcher reads it (Rev and ModHosts are numbers, every [hosts] line
that ModHosts 1 merges has an address and a name) and that each package is one clean bzip2
stream of the listed size whose contents have the listed MD5 digest. Every problem is reported
with the entry's path or the list's section.
  --key KEY_FILE     also check the list's signature files.lst.bz2.minisig with this minisign
                     public key, and that its trusted comment names the list's revision
  --code-page N, --jobs N, --quiet   as for build

Names: players' Windows read the list in their ANSI code page, which this tool cannot know.
The list assumes Windows-1252 (Western European) unless --code-page says otherwise (e.g. 932
for Japanese); names that cannot be written in that code page are refused. Also refused: names
that the launcher would skip or could not install (device names such as CON, lpt1.txt, COM0
or COM with a superscript digit, a name ending in a dot or a space, "|", ? * < > " and control
characters, # and %, which change a package's URL, names that differ only in case, a file X
beside a file X.bz2), names that the launcher gives its own files at the top of the
installation (files.lst, files.lst.bz2, Update.bat, and backup with --backups), symbolic
links that point outside the release (on Windows every link and junction), and an empty
release.

Exit status: 0 all is well; 1 problems found (a release refused, packages that fail
verification); 2 usage or I/O error.
)";

constexpr int32_t kMaxRevision = std::numeric_limits<int32_t>::max();

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

int64_t ParseNumber(const std::string& option, const std::string& text, int64_t lowest,
                    int64_t highest) {
  const bool digits =
      !text.empty() && text.size() <= 10 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int64_t value = digits ? std::stoll(text) : -1;
  if (!digits || value < lowest || value > highest)
    throw EUsage(option + " takes a number from " + std::to_string(lowest) + " to " +
                 std::to_string(highest) + ", not \"" + text + "\"");
  return value;
}

// The launcher's rules for a host entry, and no name that starts with "-" or ".".
bool IsPublishableHostName(const std::string& name) {
  return IsHostName(name) && name[0] != '-' && name[0] != '.';
}

HostEntry ParseHost(const std::string& text) {
  const size_t equals = text.find('=');
  const HostEntry host{text.substr(0, equals),
                       equals == std::string::npos ? "" : text.substr(equals + 1)};
  if (!IsIPv4Address(host.Address) && !IsIPv6Address(host.Address))
    throw EUsage("--host takes IP=NAME with an IPv4 or IPv6 address, not \"" + text + "\"");
  if (!IsPublishableHostName(host.Name))
    throw EUsage(
        "--host takes IP=NAME with a host name of letters, digits, \"-\", \"_\" and \".\", not \"" +
        text + "\"");
  return host;
}

unsigned ParseCodePage(const std::string& text) {
  const auto codePage = static_cast<unsigned>(ParseNumber("--code-page", text, 1, 65535));
  if (!platform::IsKnownCodePage(codePage))
    throw EUsage("--code-page " + text + " is no code page known here");
  return codePage;
}

// The options and the folders or URL that follow the action's name.
class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& args) : Args(args) {}

  // The next option, with its value in Value when it takes one; false after the last argument.
  // Anything that is not an option goes to Positional.
  bool NextOption(std::string& option, bool (*takesValue)(const std::string&)) {
    while (Index < Args.size()) {
      const std::string& arg = Args[Index++];
      if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
        Positional.push_back(arg);
        continue;
      }
      const size_t equals = arg.find('=');
      option = arg.substr(0, equals);
      const bool inlineValue = equals != std::string::npos;
      if (!takesValue(option)) {
        if (inlineValue) throw EUsage(option + " takes no value");
        return true;
      }
      if (inlineValue) {
        Value = arg.substr(equals + 1);
      } else {
        if (Index == Args.size()) throw EUsage(option + " needs a value");
        Value = Args[Index++];
      }
      return true;
    }
    return false;
  }

  std::string Value;
  std::vector<std::string> Positional;

 private:
  const std::vector<std::string>& Args;
  size_t Index = 1;  // after the action
};

bool BuildTakesValue(const std::string& option) {
  static const char* const kWithValue[] = {"--rev",       "--self",         "--critical",  "--host",
                                           "--mod-hosts", "--block-size",   "--code-page", "--jobs",
                                           "--sign",      "--password-file"};
  return std::any_of(std::begin(kWithValue), std::end(kWithValue),
                     [&](const char* name) { return option == name; });
}

bool VerifyTakesValue(const std::string& option) {
  return option == "--code-page" || option == "--jobs" || option == "--key";
}

BuildOptions ParseBuild(const std::vector<std::string>& args) {
  BuildOptions options;
  options.Jobs = DefaultJobs();
  ArgumentReader reader(args);
  for (std::string option; reader.NextOption(option, BuildTakesValue);) {
    const std::string& value = reader.Value;
    if (option == "--rev") {
      options.Revision = static_cast<int32_t>(ParseNumber(option, value, 0, kMaxRevision));
    } else if (option == "--force") {
      options.Force = true;
    } else if (option == "--keep-old") {
      options.KeepOld = true;
    } else if (option == "--backups") {
      options.Backups = true;
    } else if (option == "--quiet") {
      options.Quiet = true;
    } else if (option == "--self") {
      options.Self = value;
    } else if (option == "--critical") {
      if (value.empty()) throw EUsage("--critical needs a pattern");
      options.Critical.push_back(value);
    } else if (option == "--host") {
      options.Hosts.push_back(ParseHost(value));
    } else if (option == "--mod-hosts") {
      options.ModHosts = ParseNumber(option, value, 0, 1) == 1;
    } else if (option == "--block-size") {
      options.BlockSize = static_cast<int>(ParseNumber(option, value, 1, 9));
    } else if (option == "--code-page") {
      options.CodePage = ParseCodePage(value);
    } else if (option == "--jobs") {
      options.Jobs = static_cast<unsigned>(ParseNumber(option, value, 1, 256));
    } else if (option == "--sign") {
      if (value.empty()) throw EUsage("--sign needs a secret key file");
      options.SecretKey = value;
    } else if (option == "--password-file") {
      if (value.empty()) throw EUsage("--password-file needs a file");
      options.PasswordFile = value;
    } else {
      throw EUsage("build has no option " + option);
    }
  }
  if (reader.Positional.size() != 2) throw EUsage("build takes RELEASE_DIR and PATCH_DIR");
  if (!options.PasswordFile.empty() && options.SecretKey.empty())
    throw EUsage("--password-file is the password of the key of --sign, which is not given");
  options.ReleaseDir = reader.Positional[0];
  options.PatchDir = reader.Positional[1];
  return options;
}

VerifyOptions ParseVerify(const std::vector<std::string>& args) {
  VerifyOptions options;
  options.Jobs = DefaultJobs();
  ArgumentReader reader(args);
  for (std::string option; reader.NextOption(option, VerifyTakesValue);) {
    if (option == "--quiet") {
      options.Quiet = true;
    } else if (option == "--code-page") {
      options.CodePage = ParseCodePage(reader.Value);
    } else if (option == "--jobs") {
      options.Jobs = static_cast<unsigned>(ParseNumber(option, reader.Value, 1, 256));
    } else if (option == "--key") {
      if (reader.Value.empty()) throw EUsage("--key needs a public key file");
      options.PublicKey = reader.Value;
    } else {
      throw EUsage("verify has no option " + option);
    }
  }
  if (reader.Positional.size() != 1) throw EUsage("verify takes one PATCH_DIR or URL");
  options.Target = reader.Positional[0];
  return options;
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& args) {
  Command command;
  if (std::find(args.begin(), args.end(), "--help") != args.end()) return command;
  if (std::find(args.begin(), args.end(), "--version") != args.end()) {
    command.What = Command::Action::Version;
    return command;
  }
  if (args.empty()) throw EUsage("no action: build or verify");
  if (args[0] == "build") {
    command.What = Command::Action::Build;
    command.Build = ParseBuild(args);
  } else if (args[0] == "verify") {
    command.What = Command::Action::Verify;
    command.Verify = ParseVerify(args);
  } else {
    throw EUsage("unknown action \"" + args[0] + "\": build or verify");
  }
  return command;
}

std::string HelpText() { return kHelp; }
