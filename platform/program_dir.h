// The folder of the running executable, where the delivered files and the preview are looked up.
#pragma once

#include <string>

// The folder of /proc/self/exe with its trailing '/'. Raises AppError when the system cannot tell.
std::string ProgramDirectory();
