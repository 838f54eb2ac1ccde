#pragma once

#include <string>

#include "engine/ListSignature.h"

// The update list as installed, its package as served, and the package's signature beside it.
constexpr char kListName[] = "files.lst";
constexpr char kListPackage[] = "files.lst.bz2";
inline const std::string kListSignature = std::string(kListPackage) + kListSignatureSuffix;
