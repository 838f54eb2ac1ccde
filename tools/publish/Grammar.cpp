/*
 * Declares the command line to CLI11 and shapes its help. Tables of rows describe the actions; the
 * constructor sets up the app, then turns each table into a subcommand with its folders, a
 * catch-all for surplus words, its options and the shared ones. Values are kept as strings, so a
 * new option needs a row here and a matching read in CommandLine.cpp. After a parse, Action tells
 * which subcommand was chosen and ShortHelp renders the help for it or for the whole tool.
 */
#include "tools/publish/Grammar.h"

#include <memory>
#include <vector>

namespace {

const char kProgram[] = "glintpost-publish";
const char kFooter[] =
    "glintpost-publish --help tells every option in full.\n"
    "Exit status: 0 all is well; 1 problems found; 2 usage or I/O error.";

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
    // Each pass takes one newline out of a run of three or more, so four in a row need two passes
    // to become two, which is one blank line.
    for (size_t blanks; (blanks = help.find("\n\n\n")) != std::string::npos;) help.erase(blanks, 1);
    return help;
  }
  // make_usage prints the description below the usage line; returning it here too would show it
  // twice.
  std::string make_description(const CLI::App*) const override { return ""; }
  // Only a subcommand has a parent, so an action's text starts with its name, as in "verify:
  // checks the list", and the tool's does not. The name passed in is not needed, as Usage already
  // spells it out.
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
  // In CLI11's spelling: a bare word is positional, leading dashes make an option, and a comma
  // joins a short and a long form, as in "-q,--quiet".
  const char* Name;
  // The test is on the pointer and not on the text, so the rows of folders hold a string here;
  // nullptr would declare them as flags.
  const char* Type;  // nullptr: a flag
  const char* Description;
};

// An action, with its folders (positional arguments) and its options, in the order of its help.
struct ActionRow {
  const char* Name;
  const char* Description;
  // Only shown in the help; it has to be kept in step with Positionals by hand.
  const char* Usage;
  // Filled from the command line in this order, which is also the order in which the readers index
  // them.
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

// The defaults and limits in these texts, such as 9 for the block size or 3 and 20 for the
// history, are enforced elsewhere: by BuildOptions and ReadBuild. The vectors are filled during
// start-up, so no Grammar may be made while another file's globals are being initialised.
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
     {"--delta-history", "K",
      "make deltas from the versions of the last K revisions (default 3, at most 20;\n"
      "0: none), kept in PATCH_DIR.history"},
     {"--dry-run", nullptr, "tell what the publish would change, and write nothing"},
     {"--backups", nullptr,
      "the launchers keep backups in \"backup\", which the release may not hold"},
     {"--sign", "KEY_FILE", "sign the list with this minisign secret key"},
     {"--password-file", "FILE", "its first line is the password of the key of --sign"}},
};

const ActionRow kVerify = {
    "verify",
    "checks the list and every package and delta served from PATCH_DIR or a URL",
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
      "how long unlisted packages and deltas stay: 30s, 10m, 24h, 7d (default 24h)"},
     {"--rclone", "PATH", "the rclone program (default: rclone on PATH)"},
     {"--verify", "URL", "once uploaded, verify what URL serves"},
     {"--key", "KEY_FILE", "with --verify, also check the list's signature with this public key"},
     {"--dry-run", nullptr, "tell what would be sent and removed, and change nothing"}},
};

// No variable is bound to the option, so CLI11 converts nothing and the readers fetch the strings
// by name. The type name is only a label in the help.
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
  // The folders must be declared before the surplus, which takes any number of words: declared
  // first, it would swallow the folders too.
  for (const OptionRow& positional : row.Positionals) AddOption(*action, positional);
  CollectSurplus(*action);
  for (const OptionRow& option : row.Options) AddOption(*action, option);
  if (shared)
    for (const OptionRow& option : kSharedOptions) AddOption(*action, option);
  return action;
}

}  // namespace

// The app's settings come before the actions, because a subcommand copies its parent's help flags
// and option defaults at the moment it is added. The App owns the subcommands, so Build, Verify,
// Upload and Help are valid as long as this Grammar.
Grammar::Grammar()
    : App("glintpost-publish builds an update server's packages and list from a release,\n"
          "verifies what a server serves, and uploads a served folder to a remote.",
          kProgram) {
  // Split in two so that they raise different exceptions: -h ends in CallForHelp and --help in
  // CallForAllHelp, which ParseCommandLine answers with the short help and the manual.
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
  // Without this CLI11 refuses a repeated option that takes one value. Repeatable ones such as
  // --host lose nothing, since their readers use the full results.
  App.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // The minimum of 0 leaves a missing action to ParseCommandLine's own message. The maximum of 1
  // makes later action names plain words, so that in "help build" the second word is a folder-like
  // argument of help and not another action.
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
std::string Grammar::ShortHelp(const CLI::App* action) const {
  // App.help() would pass on to the subcommand already chosen, so "help" alone would show the help
  // of help. Calling the formatter directly keeps it at the whole tool.
  return action ? action->help()
                : App.get_formatter()->make_help(&App, kProgram, CLI::AppFormatMode::Normal);
}

// The action named, or nullptr for none.
CLI::App* Grammar::Action() const {
  // Without a filter, get_subcommands returns only the actions met in the parse, at most one here.
  // Before a parse the result is therefore nullptr.
  const std::vector<CLI::App*> actions = App.get_subcommands();
  return actions.empty() ? nullptr : actions[0];
}
