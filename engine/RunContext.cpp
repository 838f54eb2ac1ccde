/*
 * Builds the base URLs a run tries, in order, from its settings and ListHost.
 */
#include "engine/RunContext.h"

#include <algorithm>

std::vector<std::string> TRunContext::Hosts() const {
  std::vector<std::string> hosts{Settings.BaseUrl};
  hosts.insert(hosts.end(), Settings.Mirrors.begin(), Settings.Mirrors.end());
  for (std::string& base : hosts)
    if (base.empty() || base.back() != '/') base += '/';
  return hosts;
}

std::vector<std::string> TRunContext::PackageHosts() const {
  std::vector<std::string> hosts = Hosts();
  const auto listHost = hosts.begin() + static_cast<std::ptrdiff_t>(ListHost);
  // Moves one host to the front: A, B, C, D with ListHost 2 become C, A, B, D.
  std::rotate(hosts.begin(), listHost, listHost + 1);
  return hosts;
}
