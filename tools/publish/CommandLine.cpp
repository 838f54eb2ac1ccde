/*
 * Turns the program's arguments into a Command, or raises EUsage with a message for the user.
 * ParseCommandLine first rewrites the "--name=" spellings, then lets the Grammar's CLI11 app sort
 * the words into options and folders, and lastly has the chosen action's reader copy them into its
 * options struct. CLI11 holds plain strings here, so number ranges, the count of folders and
 * options that need each other are checked by the readers. They read parse state kept inside the
 * Grammar, so they can run only after the parse and while the Grammar lives.
 */
#include "tools/publish/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>

#include "tools/publish/Grammar.h"
#include "tools/publish/Manual.h"
#include "tools/publish/OptionValues.h"
#include "tools/publish/common/PublishErrors.h"

namespace {

constexpr int32_t kMaxRevision = std::numeric_limits<int32_t>::max();
// Each revision kept costs the store the versions of the files it changed.
constexpr int64_t kMostDeltaHistory = 20;

// hardware_concurrency may return 0 when the count is unknown, and --jobs itself takes nothing
// below 1.
unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

bool IsFlag(const CLI::Option* option) { return option->get_items_expected_max() == 0; }

// Runs before the parse, when the action is not known yet: the empty filter makes get_subcommands
// return all declared actions, and the first one that has the name decides. A name shared by
// several actions must therefore be a flag in all of them or take a value in all of them, as
// --json and --key do. The app's own options, such as --version, come last.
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
    // Words after a bare "--" are positional, so they go on unchanged even when they look like
    // "--name=".
    if (!options || arg.compare(0, 2, "--") != 0 || equals == std::string::npos) {
      spelled.push_back(arg);
      continue;
    }
    const std::string name = arg.substr(0, equals);
    const CLI::Option* option = FindLongOption(app, name);
    if (option && IsFlag(option)) throw EUsage(name + " takes no value");
    // "--self=" becomes the two words "--self" and "", while "--rev=5" goes on whole, since CLI11
    // reads that form itself. An unknown name also goes on as it stands, so that the parse refuses
    // it and Refusal can name it.
    if (option && equals + 1 == arg.size()) {
      spelled.push_back(name);
      spelled.emplace_back();
    } else {
      spelled.push_back(arg);
    }
  }
  return spelled;
}

// Goes through the positional options in the order they were declared, the surplus one last.
// "build a b c" gives a, b and c, so a reader sees a wrong number of folders from the size alone.
std::vector<std::string> Positionals(const CLI::App& action) {
  std::vector<std::string> values;
  for (const CLI::Option* option :
       action.get_options([](const CLI::Option* o) { return o->get_positional(); }))
    for (const std::string& value : option->results()) values.push_back(value);
  return values;
}

// get_option throws for a name the action does not declare, here as in Value and Values, so a
// reader may ask only for names in its action's table or among the shared options.
bool Given(const CLI::App& action, const std::string& name) {
  return action.get_option(name)->count() > 0;
}

// The last value given for the option, or nullptr when it is not given.
std::unique_ptr<std::string> Value(const CLI::App& action, const std::string& name) {
  const CLI::Option* option = action.get_option(name);
  if (option->count() == 0) return nullptr;
  // results() holds the values as given, whatever the policy for repeated options: "--rev 3 --rev
  // 5" gives "5".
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

// The fallback repeats the default of the options structs and of the help text; the three have to
// change together.
unsigned ReadCodePage(const CLI::App& action) {
  const auto codePage = Value(action, "--code-page");
  return codePage ? ParseCodePage(*codePage) : 1252;
}

// A file name that may not be empty.
std::string FileValue(const CLI::App& action, const std::string& name, const std::string& what) {
  // The options structs use an empty string for "not given", so an empty value must not pass as
  // one: "--sign=" raises "--sign needs a secret key file" instead of publishing an unsigned list.
  const auto file = Value(action, name);
  if (file && file->empty()) throw EUsage(name + " needs " + what);
  return file ? *file : "";
}

// Absent options leave the defaults of BuildOptions in place, so an unset Revision or ModHosts
// still differs from a given 0. Values are read before the folders are counted, so a bad value is
// reported ahead of a missing folder.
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
  if (const auto history = Value(build, "--delta-history"))
    options.DeltaHistory =
        static_cast<unsigned>(ParseNumber("--delta-history", *history, 0, kMostDeltaHistory));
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

// Without --keep-removed the struct's 24 * 60 * 60 = 86400 seconds stay, which is the 24h of the
// help text.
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

// "help" alone gives the tool's short help, and "help build" the same text as "build -h".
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
    // The action is asked first, as it keeps the unknown options that follow its name.
    // remaining_size() does not count the "--" marks that remaining() lists, so at least one entry
    // is left after they are erased.
    if (!scope || scope->remaining_size() == 0) continue;
    std::vector<std::string> unknown = scope->remaining();
    std::erase(unknown, "--");
    // "build --nope=3" is told as "build has no option --nope"; without an action, the program's
    // name stands in front.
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
  // The rewriting has to come before the reversal, since it puts the empty value after its name.
  // The parse takes words off this copy, while Refusal needs the arguments as typed.
  std::vector<std::string> reversed = SpellOutValues(grammar.App, args);
  std::reverse(reversed.begin(), reversed.end());  // CLI11 takes the last argument first
  try {
    grammar.App.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CLI11 records the action before it parses the action's own words, so Action() works although
    // the parse ended in an exception. What is Help from the start, so only the text is set.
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
  // The app's own surplus takes words that name no action, so "publish" is told as an unknown
  // action. Checked later, it would be reported as no action at all.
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
