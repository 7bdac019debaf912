#include "platform/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "platform/file_descriptor.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The process's umask without changing it (umask(2) itself is a set-and-get that is not thread-safe).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 022;
}

fs::path FolderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The error of a FIFO, device or socket where a regular file is to be written.
class SpecialFileCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "special file"; }
    std::string message(int) const override { return "is no regular file (a FIFO, device or socket)"; }
};

// Only a regular file is ever replaced: a folder, FIFO, device or socket at the path stays as it is.
void RefuseSpecialFile(const fs::path& target) {
    static const SpecialFileCategory special;
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
    if (S_ISDIR(info.st_mode))
        throw std::system_error(std::make_error_code(std::errc::is_a_directory), target.string());
    throw std::system_error(std::error_code(1, special), target.string());
}

// The temporary files of the live AtomicFiles, so that an interrupted program can remove them.
struct LiveTemporaries {
    std::mutex lock;
    std::set<std::string> paths;
    bool closed = false;  // after DiscardLiveTemporaryFiles
};

LiveTemporaries& Live() {
    static LiveTemporaries live;
    return live;
}

void Forget(const fs::path& temporary) {
    LiveTemporaries& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.paths.erase(temporary.string());
}

}  // namespace

void DiscardLiveTemporaryFiles() {
    LiveTemporaries& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.closed = true;
    for (const std::string& path : live.paths) ::unlink(path.c_str());
    live.paths.clear();
}

AtomicFile::AtomicFile(const fs::path& target) : target_(target) {
    RefuseSpecialFile(target_);
    const fs::path folder = FolderOf(target_);
    // A hidden name beside the target, short enough for any file system's name limit.
    const std::string stem = target_.filename().string().substr(0, 200);
    const std::string pattern = (folder / ("." + stem + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Created and registered under the registry's lock: an interrupt that discards the live files either
    // finds this one registered or keeps it from being made, even when the process ends right after.
    LiveTemporaries& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    if (live.closed)  // the program is ending: make nothing that could be left behind
        throw std::system_error(std::make_error_code(std::errc::operation_canceled), target_.string());
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) ThrowErrno("cannot create a file in " + folder.string());
    temporary_ = name.data();
    live.paths.insert(temporary_.string());
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        Forget(temporary_);
        temporary_.clear();
    }
}

void AtomicFile::Commit(mode_t mode) {
    if (fd_ < 0 || temporary_.empty()) throw std::logic_error("file already committed");
    try {
        if (::fchmod(fd_, mode) != 0) ThrowErrno("cannot set permissions of " + target_.string());
        if (::fsync(fd_) != 0) ThrowErrno("cannot sync " + target_.string());
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) ThrowErrno("cannot close " + target_.string());
        RefuseSpecialFile(target_);  // something may have been put there since the file was created
        {
            // Under the registry's lock: once the files were discarded, nothing is renamed into place.
            LiveTemporaries& live = Live();
            std::lock_guard<std::mutex> guard(live.lock);
            if (live.closed)
                throw std::system_error(std::make_error_code(std::errc::operation_canceled),
                                        target_.string());
            if (::rename(temporary_.c_str(), target_.c_str()) != 0)
                ThrowErrno("cannot replace " + target_.string());
            live.paths.erase(temporary_.string());
        }
        temporary_.clear();
    } catch (...) {
        Discard();
        throw;
    }
    FileDescriptor folder(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
}

mode_t AtomicFile::ModeFor(const fs::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

void WriteFileAtomically(const fs::path& path, const std::string& content) {
    AtomicFile file(path);
    if (!WriteAll(file.fd(), content.data(), content.size())) ThrowErrno("cannot write " + path.string());
    file.Commit(AtomicFile::ModeFor(path));
}
