#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/DeltaList.h"
#include "engine/RunContext.h"
#include "util/StringList.h"

// For each pending entry, the listed delta that patches its installed file, or null.
std::vector<const TDelta*> ChooseDeltas(TRunContext& run, const TStringList& pending);
// Patches the installed file of the listed path to the listed digest with delta; false when it
// could not, the installed file then as it was.
bool PatchFile(TRunContext& run, const std::string& path, const std::string& digest,
               const TDelta& delta, const std::function<void()>& downloaded);
