/*
 * Declares the closing report of a publish, as text and JSON.
 */
#pragma once

#include <string>

#include "tools/publish/build/Publish.h"

std::string BuildReport(const PublishSummary& summary, unsigned codePage);
std::string BuildReportJson(const PublishSummary& summary, unsigned codePage);
