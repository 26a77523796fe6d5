/*
 * Exercises CFile against real files in a scratch folder, with Win32 calls as an independent check
 * on what reached the disk. The static GetStatus and SetStatus work on a path and carry attributes
 * and times through a CFileStatus. The other calls need a successful Open first and report failure
 * by returning false, with the reason left in LastError. The fixture gives each test its own
 * folder and path, but the test must create the file itself.
 */
#include <gtest/gtest.h>

#include "afx/AfxFile.h"
#include "support/TestFiles.h"

namespace {

const DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
const int64_t kSomeTime = 1600000000;  // September 2020, whole seconds

// The order of the members matters: path is built from dir, so dir has to be constructed first.
class CFileTest : public ::testing::Test {
 protected:
  ScratchFolder dir;
  std::string path = dir / "file.bin";
};

TEST_F(CFileTest, StatusRoundTripKeepsAttributesAndTimes) {
  const bool readOnlyEnforced = ReadOnlyIsEnforced(dir.path());
  // Wine keeps hidden or system only on a writable file, so read-only stands alone.
  const BYTE cases[] = {0, FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
  for (const BYTE attribute : cases) {
    // The cast to int makes the stream print a number; a BYTE would come out as a character.
    SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int(attribute));
    // An earlier round may have left the file read-only, which could stop the rewrite below. In
    // the first round there is no file yet, and the failed call is ignored.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(WriteFileBytes(path, Bytes(100, 7)));
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_size, 100u);
    status.m_attribute = attribute;
    status.m_mtime = kSomeTime;
    status.m_atime = kSomeTime + 10;
    ASSERT_TRUE(CFile::SetStatus(path.c_str(), status));
    // Again, now that the file may be read-only: the times must still be set.
    status.m_mtime = kSomeTime + 20;
    EXPECT_TRUE(CFile::SetStatus(path.c_str(), status));
    CFileStatus back;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), back));
    // The mask drops bits the system may set by itself, such as the archive bit after a write.
    EXPECT_EQ(back.m_attribute & kKept, attribute);
    EXPECT_EQ(back.m_mtime, kSomeTime + 20);
    EXPECT_EQ(back.m_atime, kSomeTime + 10);
  }
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // The skip comes last so that the checks above have run in any case, and a failure among them
  // still counts.
  if (!readOnlyEnforced) GTEST_SKIP() << "read-only is not enforced for this user (root)";
}

TEST_F(CFileTest, StatusTimesAreCutToWholeSeconds) {
  ASSERT_TRUE(WriteFileBytes(path, Bytes{1}));
  ULARGE_INTEGER ticks;
  // FILETIME counts 100 ns ticks from 1601, so the seconds are scaled by ten million and shifted
  // from the 1970 epoch. The last term adds 0.7 s.
  ticks.QuadPart = (static_cast<ULONGLONG>(kSomeTime) * 10000000ull) + 116444736000000000ull + 7000000ull;
  FILETIME time = {ticks.LowPart, ticks.HighPart};
  {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
  }
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
  EXPECT_EQ(status.m_mtime, kSomeTime);  // 0.7 s cut off
  ASSERT_TRUE(CFile::SetStatus(path.c_str(), status));
  WIN32_FIND_DATAA data;
  // The raw ticks are read here because GetStatus would hide a leftover fraction. Writing back the
  // cut time must have removed exactly the 7000000 ticks.
  const HANDLE find = FindFirstFileA(path.c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  ULARGE_INTEGER written;
  written.LowPart = data.ftLastWriteTime.dwLowDateTime;
  written.HighPart = data.ftLastWriteTime.dwHighDateTime;
  EXPECT_EQ(written.QuadPart, ticks.QuadPart - 7000000ull);
}

// Both patterns match the existing file.bin, so a refusal can't come from a search that found
// nothing. The final check shows that SetStatus left the matching file alone.
TEST_F(CFileTest, StatusOfAWildcardOrMissingPathIsRefused) {
  ASSERT_TRUE(WriteFileBytes(path, Bytes{1}));
  CFileStatus status;
  EXPECT_FALSE(CFile::GetStatus((dir / "*.bin").c_str(), status));
  EXPECT_FALSE(CFile::GetStatus((dir / "file.bi?").c_str(), status));
  EXPECT_FALSE(CFile::GetStatus((dir / "gone.bin").c_str(), status));
  status.m_attribute = FILE_ATTRIBUTE_HIDDEN;
  EXPECT_FALSE(CFile::SetStatus((dir / "*.bin").c_str(), status));
  EXPECT_FALSE(CFile::SetStatus((dir / "gone.bin").c_str(), status));
  EXPECT_EQ(Attributes(path) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(CFileTest, WritesReadsAndCuts) {
  const Bytes bytes = Pattern(5000);
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
  ASSERT_TRUE(file.Write(bytes.data(), 5000));
  ULONGLONG length = 0;
  ASSERT_TRUE(file.GetLength(length));
  EXPECT_EQ(length, 5000u);
  uint8_t got[4] = {};
  // 4996 + 4 is exactly 5000, the last range that fits; 4998 + 4 would need 5002 bytes.
  ASSERT_TRUE(file.ReadAt(4996, got, 4));
  EXPECT_EQ(Bytes(got, got + 4), Bytes(bytes.begin() + 4996, bytes.end()));
  EXPECT_FALSE(file.ReadAt(4998, got, 4));  // runs past the end
  ASSERT_TRUE(file.SetLength(1234));
  ASSERT_TRUE(file.GetLength(length));
  EXPECT_EQ(length, 1234u);
  Bytes all(2000);
  UINT read = 0;
  ASSERT_TRUE(file.Seek(0, CFile::begin));
  // Unlike ReadAt, Read succeeds when fewer bytes remain than were asked for, and puts the real
  // count in its last argument.
  ASSERT_TRUE(file.Read(all.data(), 2000, read));
  EXPECT_EQ(read, 1234u);
  EXPECT_TRUE(std::equal(all.begin(), all.begin() + 1234, bytes.begin()));
  EXPECT_TRUE(file.Flush());
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(file.Close());  // closing twice is harmless
}

TEST_F(CFileTest, FailuresAfterAnOpenAreReportedNotThrown) {
  ASSERT_TRUE(WriteFileBytes(path, Bytes(10, 1)));
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
  EXPECT_FALSE(file.Write("x", 1));
  EXPECT_NE(file.LastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(file.SetLength(2));
  CFile second;
  EXPECT_FALSE(second.Open(path.c_str(), CFile::modeRead));  // no sharing
  EXPECT_EQ(second.LastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CFile shared;
  // Sharing has to be allowed by both sides: the first handle is still open without it, so asking
  // for it here doesn't help.
  EXPECT_FALSE(shared.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone));
}

// The two files have equal contents, so only identity can separate them, while FILE.BIN reaches
// the first file by another spelling. All handles stay open together, hence shareDenyNone on each.
TEST_F(CFileTest, IdentityTellsOneFileFromAnother) {
  ASSERT_TRUE(WriteFileBytes(path, Bytes{1}));
  ASSERT_TRUE(WriteFileBytes(dir / "other.bin", Bytes{1}));
  CFile a, b, c;
  CFileIdentity ia, ib, ic;
  ASSERT_TRUE(a.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone) && a.GetIdentity(ia));
  ASSERT_TRUE(b.Open((dir / "FILE.BIN").c_str(), CFile::modeRead | CFile::shareDenyNone) && b.GetIdentity(ib));
  ASSERT_TRUE(c.Open((dir / "other.bin").c_str(), CFile::modeRead | CFile::shareDenyNone) && c.GetIdentity(ic));
  EXPECT_TRUE(ia == ib);
  EXPECT_FALSE(ia == ic);
}

}  // namespace
