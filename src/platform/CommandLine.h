#pragma once

#include <string>
#include <vector>

namespace vantrel {

// The program's arguments in UTF-8, the program's name first. Windows hands main
// its arguments in the ANSI code page, where names outside it are lost, so there
// they are read again from the wide command line.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Text written to the console is UTF-8 (a no-op where it always is).
void UseUtf8Console();

}  // namespace vantrel
