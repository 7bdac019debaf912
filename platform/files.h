// File operations of the run and the previews.
#pragma once

#include <string>

// Whether something that is not a folder exists at path (symbolic links followed).
bool FileExists(const std::string& path);

// Copies the file `from` to `to`, replacing what is there. The copy is written to a temporary file in the
// target's folder and renamed over the target only when complete, so a failed copy leaves the target as it
// was and no half file behind. Returns whether the copy was made; when not, reason (if given) names the file
// and the system's words ("/x/test.pdf: Permission denied").
bool CopyFileReplace(const std::string& from, const std::string& to, std::string* reason = nullptr);

// Removes the file at path. Returns whether a file was removed (false for none, or for a folder).
bool DeleteFileAt(const std::string& path);
