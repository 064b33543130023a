// The program: the builder dialog in a native Win32 window. The command line is not read.

#include <windows.h>

#include <string>

#include "app/win32/Win32Host.h"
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

int main() {
    vantrel::Win32Host host;
    vantrel::CBuilderApp builder(ProgramPath(), host);
    builder.InitInstance();
    return 0;
}
