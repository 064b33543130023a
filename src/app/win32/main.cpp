// The program: the builder dialog in a native Win32 window. Arguments are files for the
// list, as Explorer's "Open with" or a drop on the program's icon gives them.

#include <windows.h>

#include <string>
#include <vector>

#include "app/win32/Win32Host.h"
#include "platform/CommandLine.h"
#include "platform/win32/Wide.h"
#include "ui/BuilderApp.h"

namespace {

// The program file's own path, which the application's name comes from.
std::string ProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return "vantrel-builder.exe";
        }
        if (length < path.size()) {
            path.resize(length);
            return vantrel::Utf8FromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // From the wide command line, so names outside the ANSI code page arrive whole.
    std::vector<std::string> files = vantrel::CommandLineArguments(argc, argv);
    if (!files.empty()) {
        files.erase(files.begin());
    }
    vantrel::Win32Host host;
    vantrel::CBuilderApp builder(ProgramPath(), host, std::move(files));
    builder.InitInstance();
    return 0;
}
