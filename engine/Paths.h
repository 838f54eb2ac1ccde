#pragma once

#include <string>
#include <string_view>
#include <vector>

// The rules for the names of the files that a list installs, which the launcher and the
// publishing tool share.
//
// Names are bytes of the system's ANSI code page, as the file functions here take them (UTF-8
// natively): in a double-byte code page the byte after a lead byte is part of its character, so a
// "|" or "\" there is no character of its own.

// Why the launcher does not install a file at the listed path (segments between "\" or "/"), in
// words for the operator; empty when it does. A path must name a file inside the installation in
// a way that every Windows reads alike and that reaches the package's URL unchanged: not empty, no
// separator at its start or end or two in a row, no control character and none of | ? * < > " :
// # %, no leading space, no segment "..", none that ends in a dot or a space (Windows would strip
// those and reach another file), is a device name or ends in ".gp~" (the launcher's temporary
// files).
std::string PathProblem(std::string_view path);
// A path with no PathProblem.
bool IsPlainRelativePath(std::string_view path);
// The problem of a segment that Windows reads as another name or as a device.
std::string NoPlainNameProblem(std::string_view segment);

// The folder at the top of the installation that holds the downloads under way.
constexpr char kPartsFolder[] = "parts.gp";

// The files that the launcher itself makes at the top of its installation.
struct TOwnFiles {
  // The launcher's file names: each is its own, and so is each with ".New" appended, its new
  // version before the swap.
  std::vector<std::string> Programs;
  // Whether the launcher keeps backups of replaced files in "backup".
  bool Backups = false;
};
// Why a file at the path (as PathProblem takes it) would take the name of one of the launcher's
// own files or folders at the top of the installation, in any case: the list "files.lst", its
// package "files.lst.bz2", the script "Update.bat", the downloads' folder, and those of own; empty
// when it would not.
std::string OwnFileClash(std::string_view path, const TOwnFiles& own);

// A file name for the base folder itself that is safe to name in a command script: not "." or
// "..", no blank, control character, quotation mark or any of \ / : * ? < > | & ^ % ! ( ) ; , =,
// not ending in a dot and not a device name.
bool IsPlainFileName(const std::string& name);

// Whether Windows opens a device for the name, alone or with any extension, in any case: CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9, and COM and LPT with a superscript ¹ ²
// or ³, which are the bytes B9h B2h B3h of Windows-1252, the players' code page by default.
bool IsDeviceName(std::string_view name);
