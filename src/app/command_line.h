// The first arguments that a terminal user asks for: "--help" (or "-h") and "--version".
#pragma once

#include <optional>
#include <ostream>

// For "--help", "-h" or "--version" as the first argument, writes the usage or the version to
// out and gives the exit status; for anything else nullopt, and the program starts.
std::optional<int> answer_info_option(int argc, char** argv, std::ostream& out);
