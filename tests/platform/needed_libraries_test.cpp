#include "platform/needed_libraries.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "tests/platform/scratch_folder.h"

namespace {

// Whether the library `name` is loaded in this process (dlopen finds it among the loaded ones).
bool IsLoaded(const std::string& name) {
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

TEST(NeededLibrariesTest, AreTheLibrariesTheLoaderLoadedForThisProgram) {
    const std::vector<std::string> needed = NeededLibraries("/proc/self/exe");
    ASSERT_FALSE(needed.empty());
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
    for (const std::string& name : needed) EXPECT_TRUE(IsLoaded(name)) << name;
}

TEST(NeededLibrariesTest, NoneForWhatIsNoLibraryOrIsDamaged) {
    ScratchFolder folder;
    const std::string library = ReadFile(SYSTEM_LIBRARY_WITH_DEPENDENCIES);
    ASSERT_GT(library.size(), 4096u);
    ASSERT_FALSE(NeededLibraries(folder.Write("whole.so", library)).empty());
    std::string otherClass = library;
    otherClass[4] = otherClass[4] == 2 ? 1 : 2;  // EI_CLASS: 32 instead of 64 bits or the reverse
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "not a library\n"},
        {"magic only", library.substr(0, 4)},
        {"header only", library.substr(0, 64)},
        {"cut in the program headers", library.substr(0, 100)},
        {"cut before the dynamic section", library.substr(0, 4096)},
        {"other class", otherClass},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(NeededLibraries(folder.Write("library.so", c.bytes)).empty()) << c.name;
    EXPECT_TRUE(NeededLibraries(folder.PathOf("absent.so")).empty());
    EXPECT_TRUE(NeededLibraries(folder.PathOf("")).empty());  // the folder itself
}

// A library loaded by path comes with everything it needs, still loaded once the loader has released the
// references it took to load them first.
TEST(LoadModuleTest, LoadsALibraryWithWhatItNeeds) {
    const std::vector<std::string> needed = NeededLibraries(SYSTEM_LIBRARY_WITH_DEPENDENCIES);
    ASSERT_FALSE(needed.empty());
    void* module = LoadModule(SYSTEM_LIBRARY_WITH_DEPENDENCIES);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(ModuleSymbol(module, SYSTEM_LIBRARY_EXPORT), nullptr);
    for (const std::string& name : needed) EXPECT_TRUE(IsLoaded(name)) << name;
    FreeModule(module);
    EXPECT_EQ(LoadModule(std::string(SYSTEM_LIBRARY_WITH_DEPENDENCIES) + ".absent"), nullptr);
}

}  // namespace
