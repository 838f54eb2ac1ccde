// glintpost-publish: builds the update server's packages and list from a release, verifies what a
// server serves, and uploads a served folder to a remote. See its --help for the command line.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/console.h"
#include "tools/publish/CommandLine.h"
#include "tools/publish/build/BuildReport.h"
#include "tools/publish/build/Publish.h"
#include "tools/publish/common/PublishErrors.h"
#include "tools/publish/upload/Upload.h"
#include "tools/publish/upload/UploadReport.h"
#include "tools/publish/verify/Verify.h"
#include "tools/publish/verify/VerifyReport.h"

namespace {

// Goes to the error output, so that standard output carries nothing but the report and its JSON
// can be parsed.
void Complain(const std::string& text) {
  std::fprintf(stderr, "glintpost-publish: %s\n", text.c_str());
}

int RunBuild(const BuildOptions& options) {
  const PublishSummary summary =
      Publish(options, !options.Quiet && platform::ErrorOutputIsTerminal());
  // Warnings do not change the exit status; a build that fails leaves by an exception, which main
  // turns into one.
  for (const std::string& warning : summary.Warnings) Complain("warning: " + warning);
  // Tested before Quiet, so the JSON report is printed even when both are set.
  if (options.Json)
    std::fputs(BuildReportJson(summary, options.CodePage).c_str(), stdout);
  else if (!options.Quiet)
    std::fputs(BuildReport(summary, options.CodePage).c_str(), stdout);
  return 0;
}

// A verification's problems and warnings on the error output.
void ComplainOf(const VerifySummary& summary) {
  // Problems carry no prefix, as they make the run fail; what follows is only a warning.
  for (const std::string& problem : summary.Problems) Complain(problem);
  for (const std::string& unlisted : summary.Unlisted) Complain("warning: " + unlisted);
  if (const std::string uncached = UncachedWarning(summary); !uncached.empty())
    Complain("warning: " + uncached);
}

int RunVerify(const VerifyOptions& options) {
  const VerifySummary summary =
      Verify(options, !options.Quiet && platform::ErrorOutputIsTerminal());
  ComplainOf(summary);
  if (options.Json)
    std::fputs((JsonText(VerifyJson(summary)) + "\n").c_str(), stdout);
  else if (!options.Quiet)
    std::fputs(VerifyReport(summary).c_str(), stdout);
  // Unlisted files and the caching warning leave the status at 0.
  return summary.Problems.empty() ? 0 : 1;
}

int RunUpload(const UploadOptions& options) {
  UploadSummary summary;
  // ERefused is caught here and not left to main, whose handler would say that nothing was
  // published.
  try {
    summary = Upload(options, !options.Quiet && platform::ErrorOutputIsTerminal());
  } catch (const ERefused& e) {
    for (const std::string& problem : e.Problems) Complain(problem);
    Complain("nothing was uploaded");
    return 1;
  }
  for (const std::string& warning : summary.Warnings) Complain("warning: " + warning);
  // Verified may be empty, and then there is nothing to report from a verification.
  if (summary.Verified) ComplainOf(*summary.Verified);
  if (options.Json)
    std::fputs(UploadReportJson(summary).c_str(), stdout);
  else if (!options.Quiet)
    std::fputs(UploadReport(summary).c_str(), stdout);
  // The upload itself has succeeded here, yet problems found by the verification still give 1, as
  // they do in RunVerify. Without a verification the status is 0.
  return summary.Verified && !summary.Verified->Problems.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Leaves out the program's name in argv[0]. Parsing stands inside the try so that a usage
    // error gets its message and status below.
    const Command command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.What) {
      case Command::Action::Help:
        std::fputs(command.HelpText.c_str(), stdout);
        return 0;
      case Command::Action::Version:
        std::printf("glintpost-publish %s\n", GLINTPOST_VERSION);
        return 0;
      case Command::Action::Build:
        return RunBuild(command.Build);
      case Command::Action::Verify:
        return RunVerify(command.Verify);
      case Command::Action::Upload:
        return RunUpload(command.Upload);
    }
  } catch (const EUsage& e) {
    Complain(e.Message);
    Complain("see glintpost-publish --help");
    // The statuses keep two kinds of failure apart: 1 for a refused release or problems found, 2
    // for a wrong command line or an error that stopped the work.
    return 2;
  } catch (const ERefused& e) {
    // Reached from a build or a verification; RunUpload handles its own refusals.
    for (const std::string& problem : e.Problems) Complain(problem);
    Complain("nothing was published");
    return 1;
  } catch (const std::exception& e) {
    Complain(e.what());
    return 2;
  }
  // Each case above returns, so this is reached only if What holds none of the listed actions.
  return 2;
}
