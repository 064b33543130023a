#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/profile/ProfileFile.h"

namespace vantrel::test {

// One-shot forms for checking a settings file: each parses the file once; the write
// replaces it atomically.
inline int ReadProfileInt(std::string_view section, std::string_view key, int defaultValue,
                          const std::string& file) {
    const auto profile = ProfileFile::Load(file);
    return profile ? profile->GetInt(section, key, defaultValue) : defaultValue;
}

inline std::string ReadProfileString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue, std::size_t size,
                                     const std::string& file) {
    if (const auto profile = ProfileFile::Load(file)) {
        return profile->GetString(section, key, defaultValue, size);
    }
    return std::string(defaultValue.substr(0, size == 0 ? 0 : size - 1));
}

// False when refused, when the file exists but cannot be read, or when writing failed.
inline bool WriteProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& file) {
    auto profile = ProfileFile::Load(file);
    return profile && profile->SetString(section, key, value) && profile->Save();
}

}  // namespace vantrel::test
