/*
 * Checks how run data is written out: the bytes against an in-memory sink, and the failure text
 * against a real file descriptor whose file may not grow far enough.
 */
#include "rundata/run_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "common/errors.h"
#include "test_files.h"

namespace velmora {
namespace {

TEST(WriteRunData, WritesTheFirstCountRecordsAsTheyAre) {
  const std::vector<TRunDtRec> records = {testing::MakeRecord(0, 1, 2), testing::MakeRecord(1, 3, 4),
                                          testing::MakeRecord(2, 5, 6)};
  // Count 0 must write nothing. Count 2 must write exactly the first 256 bytes, although three
  // records are there to read.
  for (std::int64_t count : {0, 1, 2, 3}) {
    testing::CollectingSink sink;
    WriteRunData(sink, count, records.data());
    const testing::Bytes all = testing::RecordsToBytes(records);
    EXPECT_EQ(sink.bytes, testing::Bytes(all.begin(), all.begin() + count * 128)) << count;
  }
}

TEST(FdSink, AFileSizeLimitIsReportedAsDiskFull) {
  testing::ScratchDir dir;
  const std::string path = dir.File("limited.rvx");
  const std::string result = testing::RunInChild([&] {
    // Left at its default action, this signal would kill the child at the limit. Ignored, it lets
    // the write fail with an error that can be reported.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    FdSink sink(fd);
    // Twenty records are 2560 bytes, well past the limit of 1000.
    const std::vector<TRunDtRec> records(20, testing::MakeRecord(0, 1, 2));
    return testing::ErrorTextOf([&] { WriteRunData(sink, 20, records.data()); }, "written");
  });
  EXPECT_EQ(result, "ディスクがいっぱいです");
}

}  // namespace
}  // namespace velmora
