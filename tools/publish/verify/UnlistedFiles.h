/*
 * Reports files below a local folder that an expected set lacks.
 */
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

void FindUnlisted(const std::filesystem::path& folder, const std::string& relative,
                  const std::set<std::string>& expected, std::vector<std::string>& problems);
