// A fresh folder per test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class ScratchFolder {
  public:
    // The folder is made below the system's temporary folder, its name starting with prefix.
    explicit ScratchFolder(std::string_view prefix = "velmora-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::string PathOf(const std::string& name) const { return (path_ / name).string(); }
    // Writes content to the file name in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& content) const;

  private:
    std::filesystem::path path_;
};

}  // namespace testsupport
