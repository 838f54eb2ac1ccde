#include "tools/publish/verify/CacheControl.h"

#include "util/Ascii.h"

// Whether Cache-Control has every cache ask the server before it hands out a copy: no-cache (not
// one that names header fields, which concerns only those) or no-store.
bool KeepsCachesAsking(const std::string& cacheControl) {
  for (size_t start = 0; start <= cacheControl.size();) {
    size_t end = cacheControl.find(',', start);
    if (end == std::string::npos) end = cacheControl.size();
    std::string directive = cacheControl.substr(start, end - start);
    start = end + 1;
    const size_t first = directive.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    directive = directive.substr(first, directive.find_last_not_of(" \t") + 1 - first);
    if (EqualIgnoringAsciiCase(directive, "no-cache") ||
        EqualIgnoringAsciiCase(directive, "no-store"))
      return true;
  }
  return false;
}

// The problem of the list or its signature served without Cache-Control: no-cache.
std::string CacheProblem(const std::string& name, const std::string& cacheControl) {
  return name + ": served without Cache-Control: no-cache (" +
         (cacheControl.empty() ? "it has no Cache-Control" : "Cache-Control: " + cacheControl) +
         "): caches may go on handing launchers an old list";
}
