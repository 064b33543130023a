/*
 * Gives a test one folder that can be named both by a drive path and by a network path. The
 * constructor settles both names and creates the folder; the methods then append a file name to
 * one of them and vary the spelling. Under Wine the folder lies outside the TempDir member, so the
 * destructor has to remove it.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "TempDir.h"
#include "platform/Utf8.h"

namespace vantrel::test {

// A folder that a network share names too. Wine finds \\server\share in its prefix's
// dosdevices\unc folder; Windows itself gives each drive an administrative share.
class Share {
  public:
    Share() {
        if (const char* prefix = std::getenv("WINEPREFIX"); prefix && prefix[0] == '/') {
            // Z: is Wine's usual drive for the Unix root.
            std::string root = std::string("Z:") + prefix + "/dosdevices/unc/vantrel-test";
            std::replace(root.begin(), root.end(), '/', '\\');
            // The random name of the temporary folder keeps shares under the common root apart.
            const std::string name = std::filesystem::path(temp_.path()).filename().string();
            root_ = root;
            local_ = root + "\\" + name;
            unc_ = "\\\\vantrel-test\\" + name;
        } else {
            local_ = temp_.str();
            // C:\Temp\x becomes \\localhost\C$\Temp\x.
            unc_ = std::string("\\\\localhost\\") + local_[0] + "$" + local_.substr(2);
        }
        std::filesystem::create_directories(PathFromUtf8(local_));
    }
    ~Share() {
        std::error_code ec;
        if (!root_.empty()) {
            std::filesystem::remove_all(PathFromUtf8(local_), ec);
            // Unlike remove_all, this fails on a folder that is not empty, so another test's share
            // stays.
            std::filesystem::remove(PathFromUtf8(root_), ec);
        }
    }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;

    std::string local(const std::string& name) const { return local_ + "\\" + name; }
    std::string unc(const std::string& name) const { return unc_ + "\\" + name; }
    // \\?\UNC\server\share\name
    std::string longUnc(const std::string& name) const {
        return "\\\\?\\UNC\\" + unc_.substr(2) + "\\" + name;
    }
    // //server/share/name
    std::string slashes(const std::string& name) const {
        std::string path = unc(name);
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    }

  private:
    TempDir temp_;
    std::string root_;
    std::string local_;
    std::string unc_;
};

}  // namespace vantrel::test
