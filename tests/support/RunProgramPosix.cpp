/*
 * Starts a program with fork and execvp, its output going straight to files, and waits for its
 * exit code.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "RunProgram.h"

namespace vantrel::test {

int RunWithOutputIn(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& outPath, const std::string& errPath) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    // The child must leave through _exit, or it would go on as a second copy of the test program.
    // A file, folder or program that fails to open gives 127.
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // A program killed by a signal has no exit code and gives -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return -1;
}

std::string ConsoleLines(std::string text) {
    return text;
}

}  // namespace vantrel::test
