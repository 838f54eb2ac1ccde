#include "ui/Deployment.h"

#include <iterator>

// The build gives each program its own (glintpost_deployment in ui/CMakeLists.txt): the launcher
// is given GLINTPOST_LIST_KEY and GLINTPOST_UPDATE_HOST, the tests' launchers settings of theirs.
const char ListKey[] = GLINTPOST_LIST_KEY;
const char NewsUrl[] = GLINTPOST_NEWS_URL;
const char* const PatchUrls[] = {GLINTPOST_PATCH_URLS};
const size_t PatchUrlCount = std::size(PatchUrls);
