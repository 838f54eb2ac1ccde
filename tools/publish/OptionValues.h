/*
 * Turns the text of command-line options into checked values, and raises EUsage quoting the text
 * when it does not fit.
 */
#pragma once

#include <cstdint>
#include <string>

#include "tools/publish/common/FileList.h"

int64_t ParseNumber(const std::string& option, const std::string& text, int64_t lowest,
                    int64_t highest);
int64_t ParseDuration(const std::string& option, const std::string& text);
HostEntry ParseHost(const std::string& text);
unsigned ParseCodePage(const std::string& text);
