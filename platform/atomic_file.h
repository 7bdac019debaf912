// A file that is replaced whole or not at all: the new content goes to a hidden temporary file beside the
// target, which takes the target's place (rename) only once it is complete and on disk. The one way the
// program writes a file that must never be left half written: the rebranded PDF, a copy, a package's files.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

class AtomicFile {
  public:
    // Creates the temporary file in target's folder. Throws std::system_error when it cannot, and when
    // something that is not a regular file (a folder, FIFO, device, socket) is at target: only regular
    // files are ever replaced (Commit checks again).
    explicit AtomicFile(const std::filesystem::path& target);
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The temporary file, open for writing (closed by Commit and by destruction, never by the caller).
    int fd() const { return fd_; }
    const std::filesystem::path& Target() const { return target_; }

    // Gives the file mode, writes it to disk (fsync), closes it and renames it over the target, then syncs
    // the folder (best effort: the rename is done by then). Throws std::system_error naming what failed;
    // the target is then as it was and the temporary file gone.
    void Commit(mode_t mode);

    // The mode a file written to target gets: that of the regular file it replaces, else what a newly
    // created file gets under the process's umask.
    static mode_t ModeFor(const std::filesystem::path& target);

  private:
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
};

// Removes the temporary file of every AtomicFile of this copy of the code that is still open, for a program
// ending on a signal: afterwards no new temporary file is made (creating one throws), so nothing is left
// behind however the other threads go on. Files already committed stay.
void DiscardLiveTemporaryFiles();

// Writes content to path through an AtomicFile (mode: AtomicFile::ModeFor). Throws std::system_error.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& content);
