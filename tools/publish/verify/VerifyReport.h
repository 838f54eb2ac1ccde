/*
 * Puts a verification's summary into words for people, JSON for programs and a warning.
 */
#pragma once

#include <string>

#include "tools/publish/common/Json.h"
#include "tools/publish/verify/Verify.h"

std::string VerifyReport(const VerifySummary& summary);
JsonValue VerifyJson(const VerifySummary& summary);
std::string UncachedWarning(const VerifySummary& summary);
