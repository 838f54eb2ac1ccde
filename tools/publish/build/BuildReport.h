#pragma once

#include <string>

#include "tools/publish/Publish.h"
#include "tools/publish/Upload.h"
#include "tools/publish/Verify.h"

// What an action prints on standard output when it ends: lines for people, or with --json one
// JSON object for scripts. Names in UTF-8, read from the list's code page.
std::string BuildReport(const PublishSummary& summary, unsigned codePage);
std::string BuildReportJson(const PublishSummary& summary, unsigned codePage);
std::string VerifyReport(const VerifySummary& summary);
std::string VerifyReportJson(const VerifySummary& summary);
// Verify's report follows the upload's when it verified.
std::string UploadReport(const UploadSummary& summary);
std::string UploadReportJson(const UploadSummary& summary);
// The warning on the error output for packages served without Cache-Control: no-cache; empty for
// none.
std::string UncachedWarning(const VerifySummary& summary);
