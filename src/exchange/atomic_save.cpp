#include "exchange/atomic_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "common/errors.h"

namespace velmora {

namespace {

// QSaveFile reports why it could not start only in words; find the cause the
// error box should name from the file system itself.
IoError OpenFailure(const QString& path, int savedErrno) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::stat(name.constData(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return IoError(IoError::kAccessDenied);
    if (::access(name.constData(), W_OK) != 0) return IoError::FromErrno(errno);
  }
  const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
  if (::access(dir.constData(), W_OK | X_OK) != 0) return IoError::FromErrno(errno);
  return IoError::FromErrno(savedErrno != 0 ? savedErrno : EIO);
}

}  // namespace

[[noreturn]] void ThrowWriteFailure(const QFileDevice& file, int err) {
  throw file.error() == QFileDevice::ResourceError ? IoError(IoError::kDiskFull)
                                                    : IoError::FromErrno(err != 0 ? err : EIO);
}

void SaveAtomically(const QString& path, const std::function<void(QSaveFile& file)>& write) {
  QSaveFile file(path);
  errno = 0;
  if (!file.open(QIODevice::WriteOnly)) throw OpenFailure(path, errno);

  // Leaving by an exception discards the temporary file and keeps the old
  // one.
  write(file);

  errno = 0;
  if (!file.commit()) ThrowWriteFailure(file, errno);
}

}  // namespace velmora
