#pragma once

#include <string>
#include <vector>

namespace vantrel::test {

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs a program with these arguments (the program first) in `folder`, without a
// shell, and collects its exit code, standard output and standard error.
Outcome RunProgram(const std::string& folder, const std::vector<std::string>& arguments);

// Each system's half of RunProgram: runs the program with its standard output and error
// written to the files at `outPath` and `errPath` and returns its exit code (-1 when it
// did not start or end normally); and the text of such a file as lines ending in "\n".
int RunWithOutputIn(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& outPath, const std::string& errPath);
std::string ConsoleLines(std::string text);

// Splits a command line as a POSIX shell would for plain words: blanks separate,
// quotes and backslashes keep what they cover.
std::vector<std::string> SplitWords(const std::string& command);

}  // namespace vantrel::test
