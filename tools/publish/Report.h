#pragma once

#include <string>

#include "tools/publish/Publish.h"
#include "tools/publish/Verify.h"

// What an action prints on standard output when it ends: lines for people, or with --json one
// JSON object for scripts. Names in UTF-8, read from the list's code page.
std::string BuildReport(const PublishSummary& summary, unsigned codePage);
std::string BuildReportJson(const PublishSummary& summary, unsigned codePage);
std::string VerifyReport(const VerifySummary& summary);
std::string VerifyReportJson(const VerifySummary& summary);
