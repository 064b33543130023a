// A small FUSE file system for end-to-end tests: it mirrors a folder and injects the faults
// a real disk and a busy system cause, as the rules file asks:
//   fail-read NAME OFFSET OPEN   from the OPEN-th open of NAME on (1 for all), reads at or
//                                past OFFSET fail with EIO
//   open-once NAME               NAME disappears once it has been opened
//   size NAME BYTES              NAME says it is BYTES long, whatever it holds
//   fail-fsyncdir NAME           syncing the folder NAME fails with EIO
//   fail-rename NAME COUNT       the next COUNT renames onto NAME fail with EACCES
//   fold-case FOLDER             names in FOLDER match ignoring the case of ASCII and
//                                Latin-1 letters, as NTFS, exFAT or APFS would
// NAME is a path below the mount point, starting with '/'. Every rename, fsync and fsyncdir
// is appended to the log file, one line each.
//
//   faultfs FOLDER MOUNTPOINT RULES LOG
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ReadFailure {
    off_t offset = 0;
    int fromOpen = 1;
};

struct State {
    std::string folder;
    std::string logPath;
    std::map<std::string, ReadFailure> readFailures;
    std::set<std::string> openOnce;
    std::set<std::string> failSyncDir;
    std::map<std::string, int> failRenames;  // renames onto the name still to fail
    std::map<std::string, off_t> sizes;
    std::map<std::string, int> opens;  // ever
    std::map<std::string, int> openNow;
    std::set<std::string> gone;
    std::set<std::string> foldedFolders;
};

State& Fs() {
    return *static_cast<State*>(fuse_get_context()->private_data);
}

// Letters of ASCII and of Latin-1 (UTF-8 C3 80 to C3 9E, but not the sign C3 97) in lower case.
std::string Folded(const std::string& name) {
    std::string folded = name;
    for (std::size_t i = 0; i < folded.size(); ++i) {
        auto& c = folded[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        } else if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < folded.size()) {
            const auto next = static_cast<unsigned char>(folded[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) {
                folded[i + 1] = static_cast<char>(next + 0x20);
            }
            ++i;
        }
    }
    return folded;
}

// The real path of `path`: in a folder that folds case, the name there that matches.
std::string Real(const char* path) {
    std::string full = Fs().folder + path;
    const std::string text = path;
    const auto slash = text.rfind('/');
    if (slash == std::string::npos || !Fs().foldedFolders.count(text.substr(0, slash))) {
        return full;
    }
    const std::string name = Folded(text.substr(slash + 1));
    std::string found = full;
    if (DIR* dir = opendir((Fs().folder + text.substr(0, slash)).c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (Folded(entry->d_name) == name) {
                found = Fs().folder + text.substr(0, slash + 1) + entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

void Log(const std::string& line) {
    std::ofstream log(Fs().logPath, std::ios::app);
    log << line << '\n';
}

bool Gone(const char* path) {
    return Fs().gone.count(path) != 0;
}

int Errno(int result) {
    return result < 0 ? -errno : result;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
    // An open file keeps working after its name is gone, as on any disk; the kernel does
    // not always say which open file it asks about, so any open one counts.
    if (fi) {
        if (fstat(static_cast<int>(fi->fh), st) != 0) {
            return -errno;
        }
    } else if (Gone(path) && Fs().openNow[path] == 0) {
        return -ENOENT;
    } else if (lstat(Real(path).c_str(), st) != 0) {
        return -errno;
    }
    if (const auto size = Fs().sizes.find(path); size != Fs().sizes.end()) {
        st->st_size = size->second;
    }
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    DIR* dir = opendir(Real(path).c_str());
    if (!dir) {
        return -errno;
    }
    const std::string prefix = std::string(path) == "/" ? "/" : std::string(path) + "/";
    while (const dirent* entry = readdir(dir)) {
        if (!Gone((prefix + entry->d_name).c_str())) {
            fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags{});
        }
    }
    closedir(dir);
    return 0;
}

// Reads of files with a rule go straight to us, past the page cache, so every fault shows.
void TakeRules(const char* path, fuse_file_info* fi) {
    if (Fs().readFailures.count(path) || Fs().sizes.count(path)) {
        fi->direct_io = 1;
    }
}

int Open(const char* path, fuse_file_info* fi) {
    if (Gone(path)) {
        return -ENOENT;
    }
    const int fd = open(Real(path).c_str(), fi->flags);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = static_cast<std::uint64_t>(fd);
    ++Fs().opens[path];
    ++Fs().openNow[path];
    if (Fs().openOnce.count(path)) {
        Fs().gone.insert(path);
    }
    TakeRules(path, fi);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = open(Real(path).c_str(), fi->flags | O_CREAT, mode);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = static_cast<std::uint64_t>(fd);
    return 0;
}

int Read(const char* path, char* data, size_t size, off_t offset, fuse_file_info* fi) {
    if (const auto rule = Fs().readFailures.find(path);
        rule != Fs().readFailures.end() && Fs().opens[path] >= rule->second.fromOpen) {
        if (offset >= rule->second.offset) {
            return -EIO;
        }
        size = std::min<size_t>(size, static_cast<size_t>(rule->second.offset - offset));
    }
    return Errno(static_cast<int>(pread(static_cast<int>(fi->fh), data, size, offset)));
}

int Write(const char*, const char* data, size_t size, off_t offset, fuse_file_info* fi) {
    return Errno(static_cast<int>(pwrite(static_cast<int>(fi->fh), data, size, offset)));
}

int Release(const char* path, fuse_file_info* fi) {
    close(static_cast<int>(fi->fh));
    if (const auto open = Fs().openNow.find(path); open != Fs().openNow.end() && open->second > 0) {
        --open->second;
    }
    return 0;
}

int Fsync(const char* path, int, fuse_file_info* fi) {
    Log(std::string("fsync ") + path);
    return Errno(fsync(static_cast<int>(fi->fh)));
}

int FsyncDir(const char* path, int, fuse_file_info*) {
    Log(std::string("fsyncdir ") + path);
    if (Fs().failSyncDir.count(path) != 0) {
        return -EIO;
    }
    const int fd = open(Real(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return -errno;
    }
    const int result = Errno(fsync(fd));
    close(fd);
    return result;
}

int Rename(const char* from, const char* to, unsigned int flags) {
    Log(std::string("rename ") + from + " " + to);
    if (int& failures = Fs().failRenames[to]; failures > 0) {
        --failures;
        return -EACCES;
    }
    // RENAME_NOREPLACE and the others as the folder below has them.
    return Errno(renameat2(AT_FDCWD, Real(from).c_str(), AT_FDCWD, Real(to).c_str(), flags));
}

int Unlink(const char* path) {
    return Errno(unlink(Real(path).c_str()));
}

int Mkdir(const char* path, mode_t mode) {
    return Errno(mkdir(Real(path).c_str(), mode));
}

int Rmdir(const char* path) {
    return Errno(rmdir(Real(path).c_str()));
}

int Chmod(const char* path, mode_t mode, fuse_file_info*) {
    return Errno(chmod(Real(path).c_str(), mode));
}

int Truncate(const char* path, off_t size, fuse_file_info*) {
    return Errno(truncate(Real(path).c_str(), size));
}

int Utimens(const char* path, const timespec times[2], fuse_file_info*) {
    return Errno(utimensat(AT_FDCWD, Real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int Access(const char* path, int mask) {
    if (Gone(path)) {
        return -ENOENT;
    }
    return Errno(access(Real(path).c_str(), mask));
}

void* Init(fuse_conn_info*, fuse_config* config) {
    // Nothing cached: a file that vanishes is gone at once.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->hard_remove = 1;
    // The real files' inode numbers, so two names of one file say so.
    config->use_ino = 1;
    return fuse_get_context()->private_data;
}

std::optional<State> ReadRules(const std::string& folder, const std::string& rules,
                               const std::string& log) {
    State state;
    state.folder = folder;
    state.logPath = log;
    std::ifstream in(rules);
    if (!in) {
        return std::nullopt;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string rule;
        std::string name;
        if (!(words >> rule >> name)) {
            continue;
        }
        if (rule == "fail-read") {
            ReadFailure failure;
            if (!(words >> failure.offset >> failure.fromOpen)) {
                return std::nullopt;
            }
            state.readFailures[name] = failure;
        } else if (rule == "fail-rename") {
            if (!(words >> state.failRenames[name])) {
                return std::nullopt;
            }
        } else if (rule == "fail-fsyncdir") {
            state.failSyncDir.insert(name);
        } else if (rule == "fold-case") {
            state.foldedFolders.insert(name);
        } else if (rule == "open-once") {
            state.openOnce.insert(name);
        } else if (rule == "size") {
            off_t size = 0;
            if (!(words >> size)) {
                return std::nullopt;
            }
            state.sizes[name] = size;
        } else {
            return std::nullopt;
        }
    }
    return state;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FOLDER MOUNTPOINT RULES LOG\n", argv[0]);
        return 2;
    }
    auto state = ReadRules(argv[1], argv[3], argv[4]);
    if (!state) {
        std::fprintf(stderr, "%s: cannot read the rules in %s\n", argv[0], argv[3]);
        return 2;
    }
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.mkdir = Mkdir;
    operations.unlink = Unlink;
    operations.rmdir = Rmdir;
    operations.rename = Rename;
    operations.chmod = Chmod;
    operations.truncate = Truncate;
    operations.open = Open;
    operations.read = Read;
    operations.write = Write;
    operations.release = Release;
    operations.fsync = Fsync;
    operations.readdir = ReadDir;
    operations.fsyncdir = FsyncDir;
    operations.init = Init;
    operations.access = Access;
    operations.create = Create;
    operations.utimens = Utimens;

    // Foreground and single-threaded: the rules' counters need no locks.
    std::vector<char*> args = {argv[0],
                               argv[2],
                               const_cast<char*>("-f"),
                               const_cast<char*>("-s"),
                               const_cast<char*>("-o"),
                               const_cast<char*>("fsname=faultfs,subtype=faultfs")};
    return fuse_main(static_cast<int>(args.size()), args.data(), &operations, &*state);
}
