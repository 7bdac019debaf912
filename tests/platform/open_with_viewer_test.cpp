// The desktop opener is replaced by a script of the test's own on PATH, which records its arguments.
#include "platform/open_with_viewer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/platform/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Sets PATH for one test and puts the old value back.
class PathOverride {
  public:
    explicit PathOverride(const std::string& value) {
        if (const char* old = getenv("PATH")) old_ = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~PathOverride() { setenv("PATH", old_.c_str(), 1); }

  private:
    std::string old_;
};

// Waits (up to a generous deadline, for slow machines) until the condition holds.
template <typename Condition>
bool Eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool HasChildren() {
    siginfo_t info{};
    // WNOWAIT: look without reaping, so that only the opener's own reaper can make the child go.
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

// A fake opener: writes its arguments, one a line, then waits until the test lets it end (or 20 s pass).
void InstallFakeOpener(const ScratchFolder& bin) {
    const std::string script = bin.Write("xdg-open",
                                         "#!/bin/sh\n"
                                         "here=$(dirname \"$0\")\n"
                                         "printf '%s\\n' \"$#\" \"$@\" > \"$here/args.tmp\"\n"
                                         "mv \"$here/args.tmp\" \"$here/args.txt\"\n"
                                         "n=0\n"
                                         "while [ ! -e \"$here/release\" ] && [ $n -lt 400 ]; do\n"
                                         "  sleep 0.05; n=$((n+1))\n"
                                         "done\n"
                                         "touch \"$here/done\"\n");
    fs::permissions(script, fs::perms::owner_all);
}

TEST(OpenWithDesktopViewerTest, PassesThePathAsOneArgumentAndDoesNotWait) {
    ScratchFolder bin;
    InstallFakeOpener(bin);
    PathOverride path(bin.path().string() + ":/usr/bin:/bin");
    const std::string document = bin.PathOf("it's a \"test\"; $(touch pwned) `id` & more.pdf");

    ASSERT_TRUE(OpenWithDesktopViewer(document));
    ASSERT_TRUE(Eventually([&] { return fs::exists(bin.PathOf("args.txt")); }));
    EXPECT_EQ(ReadFile(bin.PathOf("args.txt")), "1\n" + document + "\n");
    EXPECT_FALSE(fs::exists(bin.PathOf("done"))) << "returned only after the opener ended";
    EXPECT_FALSE(fs::exists(bin.PathOf("pwned")));

    bin.Write("release", "");
    ASSERT_TRUE(Eventually([&] { return fs::exists(bin.PathOf("done")); }));
    EXPECT_TRUE(Eventually([] { return !HasChildren(); })) << "the ended opener stays a zombie";
}

// A relative name is made absolute, so that one starting with '-' is not taken for an option.
TEST(OpenWithDesktopViewerTest, RelativePathArrivesAbsolute) {
    ScratchFolder bin;
    InstallFakeOpener(bin);
    bin.Write("release", "");
    PathOverride path(bin.path().string() + ":/usr/bin:/bin");
    const fs::path before = fs::current_path();
    fs::current_path(bin.path());
    const bool started = OpenWithDesktopViewer("--help.pdf");
    fs::current_path(before);

    ASSERT_TRUE(started);
    ASSERT_TRUE(Eventually([&] { return fs::exists(bin.PathOf("args.txt")); }));
    EXPECT_EQ(ReadFile(bin.PathOf("args.txt")), "1\n" + bin.PathOf("--help.pdf") + "\n");
    EXPECT_TRUE(Eventually([] { return !HasChildren(); }));
}

TEST(OpenWithDesktopViewerTest, NoOpenerOnThePathReportsFailure) {
    ScratchFolder empty;
    PathOverride path(empty.path().string());
    EXPECT_FALSE(OpenWithDesktopViewer(empty.PathOf("file.pdf")));
    EXPECT_FALSE(OpenWithDesktopViewer(""));
}

}  // namespace
