// Saving over a file: where no temporary file can replace it, and what the
// replaced file keeps.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "app/run_file_save.h"
#include "common/file_handle.h"
#include "form_fixture.h"

namespace velmora::testing {
namespace {

// Each value is one obstacle to replacing the file by a rename, or one property a replacement
// could lose.
enum class Setup { ReadOnlyFolder, AppendOnlyFolder, HardLink, Attribute, ModeZero, OtherUsersFile };

struct KeepCase {
  const char* name;
  Setup setup;
};

// Sets or clears a folder's append-only flag; false where the file system
// has no such flag.
bool SetAppendOnly(const std::string& folder, bool on) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  FileHandle dir(fd);
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
  // Only the append-only bit changes; the folder's other flags are written back as they were read.
  flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
  return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
}

class SaveKeeps : public ::testing::TestWithParam<KeepCase> {};

// Each case prepares the folder or the file, saves the new track over the old one, and undoes
// folder restrictions. The checks after the switch are shared: the save succeeded, the bytes are
// new, and the folder lists the expected names and no others. Owner and mode are compared just for
// the setups that changed them.
TEST_P(SaveKeeps, NewBytesUnderEveryNameAndNothingLeftBehind) {
  const KeepCase& c = GetParam();
  ScratchDir dir;
  const std::string folder = dir.File("folder");
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0777));
  const std::string path = folder + "/run.rvx";
  const Bytes old = RecordsToBytes({MakeRecord(0, 1, 2), MakeRecord(1, 3, 4)});
  WriteBytes(path, old);
  // The new track has as many records as the old file, 256 bytes in both, so the size alone could
  // not show that the save took place. The changed positions do.
  const TLapDtRec track = TrackOf({MakeRecord(0, 1.5L, 2), MakeRecord(1, 3.5L, 4)});
  const Bytes fresh = RecordsToBytes({MakeRecord(0, 1.5L, 2), MakeRecord(1, 3.5L, 4)});
  auto save = [&] { return ErrorTextOf([&] { SaveRunFile(Q(path), track); }, "saved"); };

  // Kept in ascending order, because the folder's entries are sorted before the comparison.
  std::vector<std::string> names{"run.rvx"};
  std::string result;
  struct stat before {};
  switch (c.setup) {
    case Setup::ReadOnlyFolder:
      // The file itself stays writable for everyone, so the folder's mode is the only obstacle: no
      // entry can be created or renamed in it.
      ASSERT_EQ(0, ::chmod(path.c_str(), 0666));
      ASSERT_EQ(0, ::chmod(folder.c_str(), 0555));
      // Root ignores permission bits, so this case would prove nothing if it saved as root.
      result = RunUnprivileged(save);
      ::chmod(folder.c_str(), 0755);
      break;
    case Setup::AppendOnlyFolder:
      if (!SetAppendOnly(folder, true)) GTEST_SKIP() << "no append-only flag on this file system (or not root)";
      result = save();
      // Entries of an append-only folder cannot be removed or renamed, so the flag has to go
      // before the folder can be cleaned up.
      SetAppendOnly(folder, false);
      break;
    case Setup::HardLink:
      // A rename over run.rvx would leave this second name on the old bytes. Both names must show
      // the new ones, which means writing into the existing file.
      ASSERT_EQ(0, ::link(path.c_str(), (folder + "/other name.rvx").c_str()));
      names = {"other name.rvx", "run.rvx"};
      result = save();
      EXPECT_EQ(ReadBytes(folder + "/other name.rvx"), fresh);
      break;
    case Setup::Attribute:
      if (::setxattr(path.c_str(), "user.velmora", "kept", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
      result = save();
      {
        // The attribute is stored as four bytes without a terminator; the zeroed buffer supplies
        // it for the string comparison.
        char value[16] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.velmora", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
      }
      break;
    case Setup::ModeZero:
      ASSERT_EQ(0, ::chmod(path.c_str(), 0));
      result = save();
      break;
    case Setup::OtherUsersFile:
      if (::geteuid() != 0) GTEST_SKIP() << "only root saves another user's file";
      ASSERT_EQ(0, ::chown(path.c_str(), 65534, 65534));
      // The mode includes the set-group-ID bit, so more than the plain read and write bits must
      // survive the save.
      ASSERT_EQ(0, ::chmod(path.c_str(), 02640));
      result = save();
      break;
  }
  // Taken after the save, so it holds the owner and mode the saved file ended up with.
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  EXPECT_EQ(result, "saved");
  EXPECT_EQ(ReadBytes(path), fresh);
  // Exactly the names there were: no temporary file left behind.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, names);
  if (c.setup == Setup::ModeZero) {
    // The mask drops the file type bits and keeps the permission, set-ID and sticky bits.
    EXPECT_EQ(before.st_mode & 07777, 0u);
  }
  if (c.setup == Setup::OtherUsersFile) {
    EXPECT_EQ(before.st_uid, 65534u);
    EXPECT_EQ(before.st_gid, 65534u);
    EXPECT_EQ(before.st_mode & 07777, 02640u);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SaveKeeps,
                         ::testing::Values(KeepCase{"ReadOnlyFolder", Setup::ReadOnlyFolder},
                                           KeepCase{"AppendOnlyFolder", Setup::AppendOnlyFolder},
                                           KeepCase{"HardLinkedFile", Setup::HardLink},
                                           KeepCase{"ExtendedAttribute", Setup::Attribute},
                                           KeepCase{"ModeZero", Setup::ModeZero},
                                           KeepCase{"AnotherUsersFileSavedByRoot", Setup::OtherUsersFile}),
                         [](const ::testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

struct ChangedCase {
  const char* name;
  bool answer;
};

// The form fixture takes no parameter of its own, so the parameter interface is added beside it.
class ChangedSinceLoad : public FormFileTest, public ::testing::WithParamInterface<ChangedCase> {};

// Another program appends records after the load; saving over the file asks
// first, and No writes nothing.
TEST_P(ChangedSinceLoad, AsksBeforeReplacing) {
  const ChangedCase& c = GetParam();
  const std::vector<TRunDtRec> loaded = {MakeRecord(0, 35, 139), MakeRecord(1, 35.001L, 139.001L)};
  const std::string path = File("run.rvx", RecordsToBytes(loaded));
  Click(form->ButtonLdRvx, Q(path));
  ASSERT_TRUE(TargetLoaded);
  // The file grows from two records to three, 256 to 384 bytes, while the form still holds the two
  // it loaded.
  Bytes appended = RecordsToBytes(loaded);
  const Bytes more = RecordsToBytes({MakeRecord(2, 35.002L, 139.002L)});
  appended.insert(appended.end(), more.begin(), more.end());
  WriteBytes(path, appended);

  // Queued before the click, since the question comes up while the click is being handled.
  desktop.yesNoAnswers.push_back(c.answer);
  Click(form->ButtonSaveRvx, Q(path));
  ASSERT_EQ(desktop.questions.size(), 1);
  EXPECT_EQ(desktop.questions[0].toStdString(), "run.rvx は読み込み後に変更されています。上書きしますか?");
  // Yes writes the two loaded records and drops the appended one; No leaves all three in place.
  EXPECT_EQ(ReadBytes(path), c.answer ? RecordsToBytes(loaded) : appended);

  // Once saved, the file is the one held: a second save asks nothing.
  if (c.answer) {
    Click(form->ButtonSaveRvx, Q(path));
    // The list keeps the first question, so a count still at 1 means the second save added none.
    EXPECT_EQ(desktop.questions.size(), 1);
  }
  EXPECT_TRUE(desktop.errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, ChangedSinceLoad,
                         ::testing::Values(ChangedCase{"No", false}, ChangedCase{"Yes", true}),
                         [](const ::testing::TestParamInfo<ChangedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing
