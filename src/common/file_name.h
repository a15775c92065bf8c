// Path helpers with the rules the dialogs and loaders rely on. Paths are the
// file system's bytes (UTF-8 on this platform).
#pragma once

#include <string>

namespace velmora {

// The part of the path after its last directory separator.
std::string ExtractFileName(const std::string& path);

// Replaces the extension, the part from the last "." of the file-name part,
// by ext; appends ext where the file-name part has no ".".
std::string ChangeFileExt(const std::string& path, const std::string& ext);

}  // namespace velmora
