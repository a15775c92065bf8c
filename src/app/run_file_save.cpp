#include "app/run_file_save.h"

#include "exchange/atomic_save.h"
#include "rundata/run_writer.h"

void SaveRunFile(const QString& path, const velmora::TLapDtRec& track) {
  velmora::SaveAtomically(path, [&](QSaveFile& file) {
    // The bytes go straight to the temporary file's descriptor, so a failed
    // write reports its own cause.
    velmora::FdSink sink(file.handle());
    velmora::WriteRunData(sink, track.Count, track.Data.data());
  });
}
