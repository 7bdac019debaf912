/*
 * Walks an ELF file by reads at given offsets: the header leads to the program headers, these to
 * the dynamic segment, and its entries to the string table that holds the names. Counts and sizes
 * taken from the file are checked against a bound before memory is allocated for them. A failure
 * at any step returns an empty list, so the caller cannot tell a damaged file from one without
 * dependencies.
 */
#include "platform/needed_libraries.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/file_descriptor.h"

namespace {

// Bounds on what is read: a shared library has a dozen program headers and a few dozen dynamic entries.
constexpr size_t kMaxProgramHeaders = 256;
constexpr size_t kMaxDynamicEntries = 4096;
constexpr size_t kMaxStringTableBytes = 16u << 20;

// Reads exactly `length` bytes at `offset` into `out`.
bool ReadAt(int fd, uint64_t offset, void* out, size_t length) {
    // A short count is a failure too, so a partly filled structure is never parsed.
    return ReadAllAt(fd, out, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
}

bool IsNativeElf(const ElfW(Ehdr) & header) {
    constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    constexpr unsigned char kNativeByteOrder =
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    // The entry size must match because the program headers are read straight into an array of
    // ElfW(Phdr).
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == kNativeClass &&
           header.e_ident[EI_DATA] == kNativeByteOrder && header.e_phentsize == sizeof(ElfW(Phdr)) &&
           header.e_phnum > 0 && header.e_phnum <= kMaxProgramHeaders;
}

// The file offset of the loaded address `address`, from the segment that holds it in the file.
std::optional<uint64_t> FileOffsetOf(const std::vector<ElfW(Phdr)>& segments, uint64_t address) {
    for (const ElfW(Phdr) & segment : segments) {
        // Comparing the difference avoids the overflow that p_vaddr + p_filesz could have. With
        // p_vaddr 0x2000, p_offset 0x1000 and p_filesz 0x500, address 0x2100 is at file offset
        // 0x1100.
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr &&
            address - segment.p_vaddr < segment.p_filesz)
            return segment.p_offset + (address - segment.p_vaddr);
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> NeededLibraries(const std::string& path) {
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return {};
    ElfW(Ehdr) header;
    if (!ReadAt(file.get(), 0, &header, sizeof header) || !IsNativeElf(header)) return {};
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!ReadAt(file.get(), header.e_phoff, segments.data(), segments.size() * sizeof(ElfW(Phdr)))) return {};

    const ElfW(Phdr)* dynamicSegment = nullptr;
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_type == PT_DYNAMIC) dynamicSegment = &segment;
    }
    if (dynamicSegment == nullptr) return {};
    const size_t entryCount = dynamicSegment->p_filesz / sizeof(ElfW(Dyn));
    if (entryCount == 0 || entryCount > kMaxDynamicEntries) return {};
    std::vector<ElfW(Dyn)> entries(entryCount);
    if (!ReadAt(file.get(), dynamicSegment->p_offset, entries.data(), entryCount * sizeof(ElfW(Dyn))))
        return {};

    std::vector<uint64_t> nameOffsets;
    uint64_t stringTableAddress = 0;
    uint64_t stringTableSize = 0;
    for (const ElfW(Dyn) & entry : entries) {
        // DT_NULL ends the array; whatever follows it in the segment is not an entry.
        if (entry.d_tag == DT_NULL) break;
        if (entry.d_tag == DT_NEEDED) nameOffsets.push_back(entry.d_un.d_val);
        // This is a load address, not a file offset, so it goes through FileOffsetOf below. The
        // string table's entries may come after the names', so names are resolved only after the
        // loop.
        if (entry.d_tag == DT_STRTAB) stringTableAddress = entry.d_un.d_ptr;
        if (entry.d_tag == DT_STRSZ) stringTableSize = entry.d_un.d_val;
    }
    if (nameOffsets.empty() || stringTableSize == 0 || stringTableSize > kMaxStringTableBytes) return {};
    const std::optional<uint64_t> stringTableOffset = FileOffsetOf(segments, stringTableAddress);
    if (!stringTableOffset) return {};
    std::string strings(static_cast<size_t>(stringTableSize), '\0');
    if (!ReadAt(file.get(), *stringTableOffset, strings.data(), strings.size())) return {};

    std::vector<std::string> names;
    for (const uint64_t offset : nameOffsets) {
        // One bad offset, or a name that is empty or has no NUL within the table, discards the
        // whole list: a partial one would look complete.
        if (offset >= strings.size()) return {};
        const size_t end = strings.find('\0', static_cast<size_t>(offset));
        if (end == std::string::npos || end == offset) return {};
        names.push_back(strings.substr(static_cast<size_t>(offset), end - static_cast<size_t>(offset)));
    }
    return names;
}
