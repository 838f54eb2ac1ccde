#pragma once

#include <string>

#include "engine/RunContext.h"

// Takes the list of the first update host that gives a usable one and extracts it to path; false
// when none does, and nothing of theirs is left then. Sets the run's ListHost.
bool TakeList(TRunContext& run, const std::string& path);
