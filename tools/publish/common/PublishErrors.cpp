/*
 * Joins the problems of ERefused into its message, one per line, before the list itself moves into
 * Problems.
 */
#include "tools/publish/common/PublishErrors.h"

#include <utility>

namespace {

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

ERefused::ERefused(std::vector<std::string> problems)
    : Exception(JoinLines(problems)), Problems(std::move(problems)) {}
