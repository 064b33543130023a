/*
 * Cuts a command line into words the way a shell does, in one pass over its characters with quotes
 * and backslashes resolved, but without expanding anything.
 */
#include "RunProgram.h"

namespace vantrel::test {

std::vector<std::string> SplitWords(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word's length so that a quoted empty argument counts: a '' b gives three
    // words, the middle one empty.
    bool inWord = false;
    char quote = '\0';
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote != '\0') {
            if (c == quote) {
                quote = '\0';
            } else if (c == '\\' && quote == '"' && i + 1 < command.size()) {
                word.push_back(command[++i]);
            } else {
                word.push_back(c);
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            inWord = true;
            if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '\\' && i + 1 < command.size()) {
                word.push_back(command[++i]);
            } else {
                word.push_back(c);
            }
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

}  // namespace vantrel::test
