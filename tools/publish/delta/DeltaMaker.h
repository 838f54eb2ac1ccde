#pragma once

#include <string>

// Writes to deltaPath a delta that turns the file at basePath into the file at newPath.
void MakeDelta(const std::string& basePath, const std::string& newPath,
               const std::string& deltaPath);
