#include "app/run_file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "common/errors.h"
#include "common/file_handle.h"
#include "common/in_place.h"
#include "exchange/atomic_save.h"
#include "rundata/run_writer.h"

using velmora::IoError;

namespace {

velmora::TFileStamp StampOfPath(const QByteArray& name) {
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return velmora::TFileStamp{};
  velmora::FileHandle file(fd);
  return velmora::StampOf(file.fd());
}

// Written over the old file itself, where a temporary file could not
// replace it: only the changed bytes, then synced.
void SaveInPlace(const QByteArray& name, const velmora::TLapDtRec& track) {
  const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw IoError::FromErrno(errno);
  velmora::FileHandle file(fd);
  velmora::RewriteRunData(file.fd(), track.Count, track.Data);
}

}  // namespace

velmora::TFileStamp SaveRunFile(const QString& path, const velmora::TLapDtRec& track) {
  const QByteArray name = QFile::encodeName(path);
  struct stat old {};
  const bool replacing = ::stat(name.constData(), &old) == 0 && S_ISREG(old.st_mode);
  // A second hard link would keep the old data under its name, and a
  // folder that refuses the rename (or the removal of a failed temporary
  // file) would be left holding a full copy: both are written in place.
  if (replacing && (old.st_nlink > 1 ||
                    !velmora::FolderTakesReplacements(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString()))) {
    SaveInPlace(name, track);
    return StampOfPath(name);
  }

  velmora::SaveAtomically(path, [&](QSaveFile& file) {
    // The bytes go straight to the temporary file's descriptor, so a failed
    // write reports its own cause.
    velmora::FdSink sink(file.handle());
    velmora::WriteRunData(sink, track.Count, track.Data);
    if (replacing) velmora::CopyKeepings(name.toStdString(), file.handle());
  });
  return StampOfPath(name);
}

velmora::TFileStamp FileStampOf(const QString& path) { return StampOfPath(QFile::encodeName(path)); }
