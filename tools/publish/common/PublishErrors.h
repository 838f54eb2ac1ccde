#pragma once

#include <string>
#include <vector>

#include "util/Exceptions.h"

// A command line that the tool cannot act on; exit status 2.
class EUsage : public Exception {
  using Exception::Exception;
};

// What the tool will not publish, one problem per line, each naming its path; exit status 1.
class ERefused : public Exception {
 public:
  explicit ERefused(std::vector<std::string> problems);

  std::vector<std::string> Problems;
};
