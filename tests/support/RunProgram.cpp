/*
 * Runs a program by way of two files in a temporary folder, one per output stream, which are read
 * back once it has ended and vanish with `capture`.
 */
#include "RunProgram.h"

#include "TempDir.h"

namespace vantrel::test {

Outcome RunProgram(const std::string& folder, const std::vector<std::string>& arguments) {
    Outcome outcome;
    if (arguments.empty()) {
        return outcome;
    }
    const TempDir capture;
    const std::string outPath = capture.file("out");
    const std::string errPath = capture.file("err");
    outcome.code = RunWithOutputIn(folder, arguments, outPath, errPath);
    outcome.out = ConsoleLines(ReadFile(outPath));
    outcome.err = ConsoleLines(ReadFile(errPath));
    return outcome;
}

}  // namespace vantrel::test
