// Writing a file without ever damaging what is on disk.
#pragma once

#include <QSaveFile>
#include <QString>
#include <functional>

namespace velmora {

// Runs write on a temporary file beside path and replaces path with it only
// once every byte is written. When write raises or the file cannot be made,
// written or committed, path is left as it was, no temporary file remains,
// and the IoError of the real cause (or write's own error) is raised.
void SaveAtomically(const QString& path, const std::function<void(QSaveFile& file)>& write);

// The IoError for a failed write or flush of the file, from its error kind
// and errno.
[[noreturn]] void ThrowWriteFailure(const QFileDevice& file, int err);

}  // namespace velmora
