/*
 * Renders an upload's summary as plain text or JSON.
 */
#pragma once

#include <string>

#include "tools/publish/upload/Upload.h"

std::string UploadReport(const UploadSummary& summary);
std::string UploadReportJson(const UploadSummary& summary);
