#pragma once

#include <CLI/CLI.hpp>

#include <string>

// The command line as CLI11 reads it: the actions, their folders and options, and their short
// help. CommandLine.cpp checks the values.
class Grammar {
 public:
  Grammar();

  std::string ShortHelp(const CLI::App* action) const;
  CLI::App* Action() const;

  CLI::App App;
  CLI::App* Build;
  CLI::App* Verify;
  CLI::App* Upload;
  CLI::App* Help;
};
