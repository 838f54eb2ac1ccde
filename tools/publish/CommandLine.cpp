#include "tools/publish/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>

#include "engine/HostAddress.h"
#include "platform/codepage.h"
#include "tools/publish/Manual.h"
#include "tools/publish/common/PublishErrors.h"
#include "util/Numbers.h"

namespace {

const char kProgram[] = "glintpost-publish";
const char kFooter[] =
    "glintpost-publish --help tells every option in full.\n"
    "Exit status: 0 all is well; 1 problems found; 2 usage or I/O error.";

constexpr int32_t kMaxRevision = std::numeric_limits<int32_t>::max();

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

int64_t ParseNumber(const std::string& option, const std::string& text, int64_t lowest,
                    int64_t highest) {
  const std::optional<uint32_t> value = ParseInteger<uint32_t>(text);
  if (!value || *value < lowest || *value > highest)
    throw EUsage(option + " takes a number from " + std::to_string(lowest) + " to " +
                 std::to_string(highest) + ", not \"" + text + "\"");
  return *value;
}

// "30s", "10m", "24h" or "7d" in seconds.
int64_t ParseDuration(const std::string& option, const std::string& text) {
  static const struct {
    char unit;
    int64_t seconds;
  } kUnits[] = {{'s', 1}, {'m', 60}, {'h', 60 * 60}, {'d', 24 * 60 * 60}};
  for (const auto& unit : kUnits) {
    if (text.size() < 2 || text.size() > 7 || text.back() != unit.unit) continue;
    if (const auto number =
            ParseInteger<uint32_t>(std::string_view(text).substr(0, text.size() - 1)))
      return *number * unit.seconds;
  }
  throw EUsage(option + " takes a duration such as 30s, 10m, 24h or 7d, not \"" + text + "\"");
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

// CLI11's help, starting with a usage of our own (CLI11's would show the hidden surplus
// positionals), with one blank line between its parts.
class HelpFormat : public CLI::Formatter {
 public:
  explicit HelpFormat(std::string usage) : Usage(std::move(usage)) {
    column_width(24);
    label("Positionals", "Arguments");
  }

  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    std::string help = Formatter::make_help(app, name, mode);
    for (size_t blanks; (blanks = help.find("\n\n\n")) != std::string::npos;) help.erase(blanks, 1);
    return help;
  }
  std::string make_description(const CLI::App*) const override { return ""; }
  std::string make_usage(const CLI::App* app, std::string) const override {
    const std::string action = app->get_parent() ? app->get_name() + ": " : "";
    return "Usage: " + Usage + "\n\n" + action + app->get_description() + "\n";
  }

 private:
  std::string Usage;
};

// The arguments beyond those an action takes: its own check names what it takes.
void CollectSurplus(CLI::App& app) { app.add_option("surplus")->group("")->allow_extra_args(); }

// An option of an action as its help tells it: a value's TYPE, or none for a flag.
struct OptionRow {
  const char* Name;
  const char* Type;  // nullptr: a flag
  const char* Description;
};

// An action, with its folders (positional arguments) and its options, in the order of its help.
struct ActionRow {
  const char* Name;
  const char* Description;
  const char* Usage;
  std::vector<OptionRow> Positionals;
  std::vector<OptionRow> Options;
};

// What every action takes.
const OptionRow kSharedOptions[] = {
    {"--code-page", "N", "the Windows code page of the list's names (default 1252)"},
    {"--jobs", "N", "files worked on at once (default: the number of cores)"},
    {"-q,--quiet", nullptr, "no progress line and no summary"},
    {"--json", nullptr, "the summary as one JSON object"},
};

const ActionRow kBuild = {
    "build",
    "writes the packages of RELEASE_DIR and its update list into PATCH_DIR",
    "glintpost-publish build RELEASE_DIR PATCH_DIR [options]",
    {{"RELEASE_DIR", "", "the game's release folder"},
     {"PATCH_DIR", "", "the folder served as /upd/patch/"}},
    {{"--rev", "N", "the list's revision (default: one more than the published one)"},
     {"--force", nullptr, "publish a lower revision, or over a list that cannot be read"},
     {"--self", "FILE", "the launcher's program, listed in [self]"},
     {"--critical", "GLOB",
      "files checked on every start (repeatable): \"*\" and \"?\" within a name,\n"
      "\"**\" for any number of folders"},
     {"--host", "IP=NAME", "a [hosts] entry (repeatable)"},
     {"--mod-hosts", "0|1", "the ModHosts setting (default: 1 when there are hosts)"},
     {"--block-size", "1..9", "bzip2 block size, in 100 kB (default 9)"},
     {"--keep-old", nullptr, "keep the packages of files that left the release"},
     {"--dry-run", nullptr, "tell what the publish would change, and write nothing"},
     {"--backups", nullptr,
      "the launchers keep backups in \"backup\", which the release may not hold"},
     {"--sign", "KEY_FILE", "sign the list with this minisign secret key"},
     {"--password-file", "FILE", "its first line is the password of the key of --sign"}},
};

const ActionRow kVerify = {
    "verify",
    "checks the list and every package served from PATCH_DIR or a URL",
    "glintpost-publish verify PATCH_DIR_OR_URL [options]",
    {{"PATCH_DIR_OR_URL", "", "the served folder, or its http:// URL"}},
    {{"--key", "KEY_FILE", "also check the list's signature with this minisign public key"}},
};

const ActionRow kUpload = {
    "upload",
    "sends the served folder SERVED_DIR to an rclone remote, the list last",
    "glintpost-publish upload SERVED_DIR REMOTE [options]",
    {{"SERVED_DIR", "", "the served folder that build writes"},
     {"REMOTE", "", "an rclone remote path, such as s3:bucket/upd/patch"}},
    {{"--keep-removed", "DURATION",
      "how long unlisted packages stay: 30s, 10m, 24h, 7d (default 24h)"},
     {"--rclone", "PATH", "the rclone program (default: rclone on PATH)"},
     {"--verify", "URL", "once uploaded, verify what URL serves"},
     {"--key", "KEY_FILE", "with --verify, also check the list's signature with this public key"},
     {"--dry-run", nullptr, "tell what would be sent and removed, and change nothing"}},
};

void AddOption(CLI::App& action, const OptionRow& row) {
  if (row.Type)
    action.add_option(row.Name, row.Description)->type_name(row.Type);
  else
    action.add_flag(row.Name, row.Description);
}

// The action's subcommand: its folders, then the arguments beyond those (its own check names
// what it takes), then its options and, for all but help, those that every action takes.
CLI::App* AddAction(CLI::App& app, const ActionRow& row, bool shared) {
  CLI::App* action = app.add_subcommand(row.Name, row.Description);
  action->group("Actions");
  action->formatter(std::make_shared<HelpFormat>(row.Usage));
  action->footer(kFooter);
  for (const OptionRow& positional : row.Positionals) AddOption(*action, positional);
  CollectSurplus(*action);
  for (const OptionRow& option : row.Options) AddOption(*action, option);
  if (shared)
    for (const OptionRow& option : kSharedOptions) AddOption(*action, option);
  return action;
}

// The command line as CLI11 reads it; the values are checked by the actions' readers below.
class Grammar {
 public:
  Grammar() {
    App.set_help_flag("-h", "this short help");
    App.set_help_all_flag("--help", "the whole manual");
    App.set_version_flag("--version", "", "the tool's version");
    App.formatter(
        std::make_shared<HelpFormat>("glintpost-publish build RELEASE_DIR PATCH_DIR [options]\n"
                                     "       glintpost-publish verify PATCH_DIR_OR_URL [options]\n"
                                     "       glintpost-publish upload SERVED_DIR REMOTE [options]\n"
                                     "       glintpost-publish help [build | verify | upload]\n"
                                     "       glintpost-publish --help | --version"));
    App.footer(kFooter);
    App.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    App.require_subcommand(0, 1);
    CollectSurplus(App);

    Build = AddAction(App, kBuild, true);
    Verify = AddAction(App, kVerify, true);
    Upload = AddAction(App, kUpload, true);
    Help = AddAction(App,
                     {"help",
                      "an action's options in short, as ACTION -h",
                      "glintpost-publish help [build | verify | upload]",
                      {{"ACTION", "", "build, verify or upload"}},
                      {}},
                     false);
  }

  // The short help of the tool, or of an action.
  std::string ShortHelp(const CLI::App* action) const {
    return action ? action->help()
                  : App.get_formatter()->make_help(&App, kProgram, CLI::AppFormatMode::Normal);
  }

  // The action named, or nullptr for none.
  CLI::App* Action() const {
    const std::vector<CLI::App*> actions = App.get_subcommands();
    return actions.empty() ? nullptr : actions[0];
  }

  CLI::App App{
      "glintpost-publish builds an update server's packages and list from a release,\n"
      "verifies what a server serves, and uploads a served folder to a remote.",
      kProgram};
  CLI::App* Build;
  CLI::App* Verify;
  CLI::App* Upload;
  CLI::App* Help;
};

bool IsFlag(const CLI::Option* option) { return option->get_items_expected_max() == 0; }

const CLI::Option* FindLongOption(const CLI::App& app, const std::string& name) {
  for (const CLI::App* action : app.get_subcommands({}))
    if (const CLI::Option* option = action->get_option_no_throw(name)) return option;
  return app.get_option_no_throw(name);
}

// CLI11 reads "--name=" as "--name" with the next argument as its value, and takes a flag's
// "--name=true": here "--name=" is an empty value, and a flag takes no value.
std::vector<std::string> SpellOutValues(const CLI::App& app, const std::vector<std::string>& args) {
  std::vector<std::string> spelled;
  bool options = true;
  for (const std::string& arg : args) {
    const size_t equals = arg.find('=');
    if (arg == "--") options = false;
    if (!options || arg.compare(0, 2, "--") != 0 || equals == std::string::npos) {
      spelled.push_back(arg);
      continue;
    }
    const std::string name = arg.substr(0, equals);
    const CLI::Option* option = FindLongOption(app, name);
    if (option && IsFlag(option)) throw EUsage(name + " takes no value");
    if (option && equals + 1 == arg.size()) {
      spelled.push_back(name);
      spelled.emplace_back();
    } else {
      spelled.push_back(arg);
    }
  }
  return spelled;
}

std::vector<std::string> Positionals(const CLI::App& action) {
  std::vector<std::string> values;
  for (const CLI::Option* option :
       action.get_options([](const CLI::Option* o) { return o->get_positional(); }))
    for (const std::string& value : option->results()) values.push_back(value);
  return values;
}

bool Given(const CLI::App& action, const std::string& name) {
  return action.get_option(name)->count() > 0;
}

// The last value given for the option, or nullptr when it is not given.
std::unique_ptr<std::string> Value(const CLI::App& action, const std::string& name) {
  const CLI::Option* option = action.get_option(name);
  if (option->count() == 0) return nullptr;
  return std::make_unique<std::string>(option->results().back());
}

// Every value given for a repeatable option.
const std::vector<std::string>& Values(const CLI::App& action, const std::string& name) {
  return action.get_option(name)->results();
}

unsigned ReadJobs(const CLI::App& action) {
  const auto jobs = Value(action, "--jobs");
  return jobs ? static_cast<unsigned>(ParseNumber("--jobs", *jobs, 1, 256)) : DefaultJobs();
}

unsigned ReadCodePage(const CLI::App& action) {
  const auto codePage = Value(action, "--code-page");
  return codePage ? ParseCodePage(*codePage) : 1252;
}

// A file name that may not be empty.
std::string FileValue(const CLI::App& action, const std::string& name, const std::string& what) {
  const auto file = Value(action, name);
  if (file && file->empty()) throw EUsage(name + " needs " + what);
  return file ? *file : "";
}

BuildOptions ReadBuild(const CLI::App& build) {
  BuildOptions options;
  if (const auto rev = Value(build, "--rev"))
    options.Revision = static_cast<int32_t>(ParseNumber("--rev", *rev, 0, kMaxRevision));
  options.Force = Given(build, "--force");
  if (const auto self = Value(build, "--self")) options.Self = *self;
  for (const std::string& glob : Values(build, "--critical")) {
    if (glob.empty()) throw EUsage("--critical needs a pattern");
    options.Critical.push_back(glob);
  }
  for (const std::string& host : Values(build, "--host")) options.Hosts.push_back(ParseHost(host));
  if (const auto modHosts = Value(build, "--mod-hosts"))
    options.ModHosts = ParseNumber("--mod-hosts", *modHosts, 0, 1) == 1;
  if (const auto blockSize = Value(build, "--block-size"))
    options.BlockSize = static_cast<int>(ParseNumber("--block-size", *blockSize, 1, 9));
  options.KeepOld = Given(build, "--keep-old");
  options.Backups = Given(build, "--backups");
  options.CodePage = ReadCodePage(build);
  options.Jobs = ReadJobs(build);
  options.Quiet = Given(build, "--quiet");
  options.DryRun = Given(build, "--dry-run");
  options.Json = Given(build, "--json");
  options.SecretKey = FileValue(build, "--sign", "a secret key file");
  options.PasswordFile = FileValue(build, "--password-file", "a file");

  const std::vector<std::string> folders = Positionals(build);
  if (folders.size() != 2) throw EUsage("build takes RELEASE_DIR and PATCH_DIR");
  if (!options.PasswordFile.empty() && options.SecretKey.empty())
    throw EUsage("--password-file is the password of the key of --sign, which is not given");
  options.ReleaseDir = folders[0];
  options.PatchDir = folders[1];
  return options;
}

VerifyOptions ReadVerify(const CLI::App& verify) {
  VerifyOptions options;
  options.PublicKey = FileValue(verify, "--key", "a public key file");
  options.CodePage = ReadCodePage(verify);
  options.Jobs = ReadJobs(verify);
  options.Quiet = Given(verify, "--quiet");
  options.Json = Given(verify, "--json");
  const std::vector<std::string> targets = Positionals(verify);
  if (targets.size() != 1) throw EUsage("verify takes one PATCH_DIR or URL");
  options.Target = targets[0];
  return options;
}

UploadOptions ReadUpload(const CLI::App& upload) {
  UploadOptions options;
  if (const auto keep = Value(upload, "--keep-removed"))
    options.KeepRemoved = ParseDuration("--keep-removed", *keep);
  options.Rclone = FileValue(upload, "--rclone", "a program");
  options.VerifyUrl = FileValue(upload, "--verify", "a URL");
  options.PublicKey = FileValue(upload, "--key", "a public key file");
  options.CodePage = ReadCodePage(upload);
  options.Jobs = ReadJobs(upload);
  options.Quiet = Given(upload, "--quiet");
  options.DryRun = Given(upload, "--dry-run");
  options.Json = Given(upload, "--json");
  const std::vector<std::string> places = Positionals(upload);
  if (places.size() != 2) throw EUsage("upload takes SERVED_DIR and REMOTE");
  if (places[1].empty()) throw EUsage("upload needs a REMOTE");
  if (!options.PublicKey.empty() && options.VerifyUrl.empty())
    throw EUsage("--key checks the signature that --verify fetches, which is not given");
  if (!options.VerifyUrl.empty() && options.VerifyUrl.rfind("http://", 0) != 0 &&
      options.VerifyUrl.rfind("https://", 0) != 0)
    throw EUsage("--verify takes an http:// or https:// URL, not \"" + options.VerifyUrl + "\"");
  options.ServedDir = places[0];
  options.Remote = places[1];
  return options;
}

std::string UnknownAction(const std::string& name) {
  return "unknown action \"" + name + "\": build, verify or upload";
}

std::string ReadHelp(const Grammar& grammar) {
  const std::vector<std::string> topics = Positionals(*grammar.Help);
  if (topics.empty()) return grammar.ShortHelp(nullptr);
  if (topics.size() > 1) throw EUsage("help takes one action: build, verify or upload");
  if (topics[0] == "build") return grammar.Build->help();
  if (topics[0] == "verify") return grammar.Verify->help();
  if (topics[0] == "upload") return grammar.Upload->help();
  throw EUsage(UnknownAction(topics[0]));
}

// What CLI11 found wrong, said as this tool says it.
EUsage Refusal(const Grammar& grammar, const std::vector<std::string>& args,
               const CLI::ParseError& error) {
  // The action's surplus positionals are taken: what remains are options, and the "--" marks.
  for (const CLI::App* scope : {static_cast<const CLI::App*>(grammar.Action()), &grammar.App}) {
    if (!scope || scope->remaining_size() == 0) continue;
    std::vector<std::string> unknown = scope->remaining();
    std::erase(unknown, "--");
    return EUsage(scope->get_name() + " has no option " +
                  unknown[0].substr(0, unknown[0].find('=')));
  }
  // Only an option at the end of the line can miss its value: the next argument is its value.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && !args.empty())
    return EUsage(args.back() + " needs a value");
  return EUsage(error.what());
}

}  // namespace

Command ParseCommandLine(const std::vector<std::string>& args) {
  Grammar grammar;
  Command command;
  std::vector<std::string> reversed = SpellOutValues(grammar.App, args);
  std::reverse(reversed.begin(), reversed.end());  // CLI11 takes the last argument first
  try {
    grammar.App.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    command.HelpText = grammar.ShortHelp(grammar.Action());
    return command;
  } catch (const CLI::CallForAllHelp&) {
    command.HelpText = kManual;
    return command;
  } catch (const CLI::CallForVersion&) {
    command.What = Command::Action::Version;
    return command;
  } catch (const CLI::ParseError& error) {
    throw Refusal(grammar, args, error);
  }

  const CLI::App* action = grammar.Action();
  const std::vector<std::string> surplus = Positionals(grammar.App);
  if (!surplus.empty()) throw EUsage(UnknownAction(surplus[0]));
  if (action == grammar.Build) {
    command.What = Command::Action::Build;
    command.Build = ReadBuild(*grammar.Build);
  } else if (action == grammar.Verify) {
    command.What = Command::Action::Verify;
    command.Verify = ReadVerify(*grammar.Verify);
  } else if (action == grammar.Upload) {
    command.What = Command::Action::Upload;
    command.Upload = ReadUpload(*grammar.Upload);
  } else if (action == grammar.Help) {
    command.HelpText = ReadHelp(grammar);
  } else {
    throw EUsage("no action: build, verify or upload");
  }
  return command;
}
