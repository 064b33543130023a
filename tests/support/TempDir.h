#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Utf8.h"

// Shared by the tests and the benchmarks.
namespace vantrel::test {

// A fresh folder under the system's temporary directory, removed with its contents.
class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "vantrel-test-") {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                (std::string(prefix) + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Names and paths are UTF-8, as the program's own.
    std::string str() const { return Utf8FromPath(path_); }
    std::string file(std::string_view name) const {
        return Utf8FromPath(path_ / PathFromUtf8(name));
    }

    // Writes bytes to a file in this folder and returns its full path.
    std::string write(std::string_view name, std::string_view bytes) const {
        const auto full = path_ / PathFromUtf8(name);
        std::filesystem::create_directories(full.parent_path());
        WriteAt(full, bytes);
        return Utf8FromPath(full);
    }
    // False when the file could not be written whole.
    static bool WriteAt(const std::filesystem::path& path, std::string_view bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        return out.good();
    }
    static bool WriteAt(const std::filesystem::path& path, std::span<const unsigned char> bytes) {
        return WriteAt(path,
                       std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    std::string write(std::string_view name, std::size_t size, char fill) const {
        return write(name, std::string(size, fill));
    }

  private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vantrel::test
