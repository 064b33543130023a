// Test programs on Windows have no POSIX shell: the CLI runs through CreateProcessW.

#include <windows.h>

#include "RunProgram.h"
#include "platform/win32/Wide.h"

namespace vantrel::test {

namespace {

// One argument as CommandLineToArgvW reads it back.
std::wstring Quote(const std::wstring& argument) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote, so they are held back until the next
        // character is known. One backslash and a quote become three backslashes and the quote;
        // one before a letter stays single.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // Trailing backslashes are doubled, or the last would escape the closing quote.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// The TRUE makes the handle inheritable; without it the child could not write to the file.
HANDLE InheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// Needs at least one argument, as the first names the program; RunProgram returns early when there
// is none.
int RunWithOutputIn(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& outPath, const std::string& errPath) {
    std::wstring line;
    for (const std::string& argument : arguments) {
        if (!line.empty()) {
            line.push_back(L' ');
        }
        line += Quote(WideFromUtf8(argument));
    }
    int exitCode = -1;
    {
        const HANDLE out = InheritableFile(outPath);
        const HANDLE err = InheritableFile(errPath);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        const std::wstring program = WideFromUtf8(arguments.front());
        const std::wstring directory = WideFromUtf8(folder);
        // CreateProcessW may write into the command line, hence the mutable data(). The TRUE lets
        // the child inherit the two file handles.
        if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           directory.c_str(), &startup, &process)) {
            // The exit code is final only after this wait; before it, a running process reports
            // STILL_ACTIVE.
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            exitCode = static_cast<int>(code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        CloseHandle(out);
        CloseHandle(err);
    }
    return exitCode;
}

// Console text ends its lines with CRLF here; the tests compare lines.
std::string ConsoleLines(std::string text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines.push_back(text[i]);
        }
    }
    return lines;
}

}  // namespace vantrel::test
