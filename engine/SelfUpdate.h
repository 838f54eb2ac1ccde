#pragma once

#include <string>

#include "engine/RunContext.h"

// Fetches the launcher named by the list's self entry when it differs from the installed one,
// and starts the script that swaps it in.
void CheckSelfUpdate(TRunContext& run, const std::string& entry);
// Writes the script "Update.bat" in the current folder that swaps the launcher called name for
// the new one beside it and starts it.
void WriteUpdateScript(platform::ISystem& system, const std::string& name);
