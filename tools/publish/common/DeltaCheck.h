/*
 * Tests a delta by applying it and comparing the result's digest.
 */
#pragma once

#include <string>

bool DeltaMakes(const std::string& delta, const std::string& base, const std::string& newMd5,
                std::string& why);
