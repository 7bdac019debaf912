// Helpers of the digest tests: a scratch folder per test and coreutils' md5sum as the independent check.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "digest-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Write(const std::string& name, const std::string& content) const {
        const std::string file = PathOf(name);
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    std::string PathOf(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The digest text md5sum prints for the file (the path is one of the test's own, without quotes).
inline std::string Md5sumOf(const std::string& path) {
    const std::string command = "md5sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run md5sum");
    char text[33] = {};
    const size_t got = fread(text, 1, 32, pipe);
    pclose(pipe);
    if (got != 32) throw std::runtime_error("md5sum gave no digest for " + path);
    return std::string(text, 32);
}
