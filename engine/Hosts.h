#pragma once

#include "engine/RunContext.h"
#include "util/StringList.h"

// Merges the list's host entries into the Windows hosts file; when the system refuses the write
// for lack of rights, a copy of the launcher with administrator rights merges them, when the
// player agrees. Raises when the entries cannot be merged.
void ApplyHosts(TRunContext& run, const TStringList& entries);
