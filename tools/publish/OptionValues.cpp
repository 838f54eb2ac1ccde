#include "tools/publish/OptionValues.h"

#include "engine/HostAddress.h"
#include "platform/codepage.h"
#include "tools/publish/common/PublishErrors.h"
#include "util/Numbers.h"

namespace {

// The launcher's rules for a host entry, and no name that starts with "-" or ".".
bool IsPublishableHostName(const std::string& name) {
  return IsHostName(name) && name[0] != '-' && name[0] != '.';
}

}  // namespace

// The number that text spells, from lowest to highest; EUsage, naming the option, for anything
// else.
int64_t ParseNumber(const std::string& option, const std::string& text, int64_t lowest,
                    int64_t highest) {
  const std::optional<uint32_t> value = ParseInteger<uint32_t>(text);
  if (!value || *value < lowest || *value > highest)
    throw EUsage(option + " takes a number from " + std::to_string(lowest) + " to " +
                 std::to_string(highest) + ", not \"" + text + "\"");
  return *value;
}

// "30s", "10m", "24h" or "7d" in seconds.
int64_t ParseDuration(const std::string& option, const std::string& text) {
  static const struct {
    char unit;
    int64_t seconds;
  } kUnits[] = {{'s', 1}, {'m', 60}, {'h', 60 * 60}, {'d', 24 * 60 * 60}};
  for (const auto& unit : kUnits) {
    if (text.size() < 2 || text.size() > 7 || text.back() != unit.unit) continue;
    if (const auto number =
            ParseInteger<uint32_t>(std::string_view(text).substr(0, text.size() - 1)))
      return *number * unit.seconds;
  }
  throw EUsage(option + " takes a duration such as 30s, 10m, 24h or 7d, not \"" + text + "\"");
}

// --host IP=NAME, with an address and a name that the launcher takes. Raises EUsage.
HostEntry ParseHost(const std::string& text) {
  const size_t equals = text.find('=');
  const HostEntry host{text.substr(0, equals),
                       equals == std::string::npos ? "" : text.substr(equals + 1)};
  if (!IsIPv4Address(host.Address) && !IsIPv6Address(host.Address))
    throw EUsage("--host takes IP=NAME with an IPv4 or IPv6 address, not \"" + text + "\"");
  if (!IsPublishableHostName(host.Name))
    throw EUsage(
        "--host takes IP=NAME with a host name of letters, digits, \"-\", \"_\" and \".\", not \"" +
        text + "\"");
  return host;
}

// A code page that this system can convert names to. Raises EUsage.
unsigned ParseCodePage(const std::string& text) {
  const auto codePage = static_cast<unsigned>(ParseNumber("--code-page", text, 1, 65535));
  if (!platform::IsKnownCodePage(codePage))
    throw EUsage("--code-page " + text + " is no code page known here");
  return codePage;
}
