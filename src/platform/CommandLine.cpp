/*
 * Gets the program's arguments and sets the console's output to UTF-8. Both do special work on
 * Windows alone; elsewhere argv is simply copied.
 */
#include "platform/CommandLine.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "platform/win32/Wide.h"
#endif

namespace vantrel {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> arguments;
        for (int i = 0; i < count; ++i) {
            arguments.push_back(Utf8FromWide(wide[i]));
        }
        LocalFree(wide);
        return arguments;
    }
#endif
    // Also the fallback on Windows when the wide command line cannot be split.
    return std::vector<std::string>(argv, argv + argc);
}

void UseUtf8Console() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
}

}  // namespace vantrel
