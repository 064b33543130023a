// What the fuzz targets share: a check that stops the run with a message, which libFuzzer
// then reports as a crash and keeps the input for.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vantrel::fuzz {

inline void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace vantrel::fuzz
