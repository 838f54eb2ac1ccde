#include "ui/Deployment.h"

// The build gives each program its key: GLINTPOST_LIST_KEY for the launcher.
const char ListKey[] = GLINTPOST_LIST_KEY;
