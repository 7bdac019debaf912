// The variables file: read from a memory file (no disk), as the window and the command line read it.
#include <sys/mman.h>
#include <unistd.h>

#include <exception>
#include <string>

#include "fuzz/fuzz_target.h"
#include "run/run_rows.h"
#include "variables/UGeneral.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("variables.dat", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) {
        try {
            TFormats formats;
            formats.LoadAll("/proc/self/fd/" + std::to_string(fd));
            const std::vector<ListRow> full = FullListRows(formats);
            UniqueListRows(full);
        } catch (const std::exception&) {
            // a malformed line raises the reader's error with its message
        }
    }
    close(fd);
    return 0;
}
