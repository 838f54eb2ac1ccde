/*
 * Judges a Cache-Control value and words the problem it causes.
 */
#pragma once

#include <string>

bool KeepsCachesAsking(const std::string& cacheControl);
std::string CacheProblem(const std::string& name, const std::string& cacheControl);
