/*
 * Tests the Windows file helpers against handles that other code holds open: replacing or
 * atomically writing a file while a reader blocks it, waiting for that reader to let go, ending
 * that wait or a hash through a shared atomic flag, and deleting or overwriting read-only files.
 * Each test works in its own TempFolder. After a failure, the tests check that the old content
 * stays and that no temporary or set-aside name is left behind. The narrowing test fixes how wide
 * paths become bytes.
 */
#include "fs/file_primitives.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using vup::test::read_bytes;
using vup::test::TempFolder;
using vup::test::write_bytes;

TEST(NarrowAscii, EachUtf16UnitOutsideAsciiIsOneQuestionMark) {
  struct Case {
    std::wstring text;
    std::string narrow;
  };
  // Narrowing works per UTF-16 unit, so U+1F642, a surrogate pair, gives two question marks. The
  // embedded NUL also becomes '?', while 0x7F passes through unchanged.
  const Case cases[] = {
      {L"C:\\Games\\Data\\Map.rk", "C:\\Games\\Data\\Map.rk"},
      {L"caf\u00e9.txt", "caf?.txt"},
      {L"a\U0001F642z", "a??z"},  // a surrogate pair is two units
      {std::wstring(L"a\0\x7f\x80", 4), "a?\x7f?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.narrow);
    EXPECT_EQ(vup::narrow_ascii(c.text), c.narrow);
  }
  // widen_bytes goes the other way and takes each byte as the code point of the same value, so
  // 0xE9 becomes U+00E9 and 0xFF becomes U+00FF.
  EXPECT_EQ(vup::widen_bytes("caf\xE9\xFF"), L"caf\u00e9\u00ff");
}

TEST(ReplaceFile, DestinationHeldOpenIsInUse) {
  TempFolder folder;
  const fs::path source = folder.path() / "new";
  const fs::path destination = folder.path() / "old";
  write_bytes(source, "new");
  write_bytes(destination, "old");
  // Another reader that does not allow deletion, as a running game would.
  HANDLE held = CreateFileW(destination.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The held handle allows reading and writing but not deletion, so the replace is expected to
  // fail, with either error code accepted, and to leave both files as they were.
  const int code = vup::replace_file(source.native(), destination.native());
  CloseHandle(held);
  EXPECT_TRUE(code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) << code;
  EXPECT_EQ(read_bytes(destination), "old");
  EXPECT_EQ(read_bytes(source), "new");
  // Once the handle is closed, the same call returns 0 and the new content replaces the old.
  EXPECT_EQ(vup::replace_file(source.native(), destination.native()), 0);
  EXPECT_EQ(read_bytes(destination), "new");
}

// A scanner's look at the file: read access, sharing read only, so that the move
// over it fails until the handle is closed.
HANDLE open_as_scanner(const fs::path& file) {
  return CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

TEST(WriteFileAtomically, WithoutAWaitTriesOnce) {
  TempFolder folder;
  const fs::path destination = folder.path() / "VelmoraUpdater.installing";
  write_bytes(destination, "old");
  HANDLE held = open_as_scanner(destination);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto start = std::chrono::steady_clock::now();
  // With a null stop flag and a zero last argument the call makes one attempt. It must return
  // false within two seconds instead of waiting for the handle, and it must remove its .tmp file.
  EXPECT_FALSE(vup::write_file_atomically(destination.native(), "new", 3, nullptr, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  CloseHandle(held);
  EXPECT_EQ(read_bytes(destination), "old");
  EXPECT_FALSE(fs::exists(folder.path() / "VelmoraUpdater.installing.tmp"));
}

TEST(WriteFileAtomically, WaitsForADestinationHeldForAMoment) {
  TempFolder folder;
  const fs::path destination = folder.path() / "state.json";
  write_bytes(destination, "old");
  HANDLE held = open_as_scanner(destination);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Another thread closes the handle after 700 ms while the three-argument call keeps retrying. A
  // successful write shows that its retries last longer than that.
  auto letting_go = std::async(std::launch::async, [held] {
    Sleep(700);
    CloseHandle(held);
  });
  const bool written = vup::write_file_atomically(destination.native(), "new", 3);
  letting_go.get();
  EXPECT_TRUE(written);
  EXPECT_EQ(read_bytes(destination), "new");
  EXPECT_FALSE(fs::exists(folder.path() / "state.json.tmp"));
}

TEST(WriteFileAtomically, StopWhileWaitingLeavesTheOldFileAndNoTemporaryFile) {
  TempFolder folder;
  const fs::path destination = folder.path() / "state.json";
  write_bytes(destination, "old");
  HANDLE held = open_as_scanner(destination);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::atomic<bool> stop{false};
  // The flag is set after 300 ms and the handle stays open until the call returns, so only the
  // flag can end the wait. Eight seconds bounds how long that may take.
  auto stopping = std::async(std::launch::async, [&stop] {
    Sleep(300);
    stop = true;
  });
  const auto started = std::chrono::steady_clock::now();
  const bool written = vup::write_file_atomically(destination.native(), "new", 3, &stop);
  const auto waited = std::chrono::steady_clock::now() - started;
  stopping.get();
  CloseHandle(held);
  EXPECT_FALSE(written);
  EXPECT_LT(waited, std::chrono::seconds(8)) << "the stop flag did not end the wait";
  EXPECT_EQ(read_bytes(destination), "old");
  EXPECT_FALSE(fs::exists(folder.path() / "state.json.tmp"));
}

// A pipe that hash_file reads from while the test decides when data arrives, so
// the stop flag can be set between two reads.
TEST(HashFile, StopSetBetweenReadsEndsTheHash) {
  // The process id in the pipe name keeps test processes that run at the same time from sharing
  // one pipe.
  const std::wstring name = L"\\\\.\\pipe\\vup-hash-stop-" + std::to_wstring(GetCurrentProcessId());
  HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  std::atomic<bool> stop{false};
  auto hashing = std::async(std::launch::async, [&] { return vup::hash_file(name, &stop); });
  // ConnectNamedPipe returns false with ERROR_PIPE_CONNECTED when the hashing thread opened the
  // pipe before this call, and that case still counts as connected.
  const bool connected = ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
  DWORD wrote = 0;
  const bool first = connected && WriteFile(pipe, "first", 5, &wrote, nullptr);
  // Returns once the reader has taken everything written so far.
  FlushFileBuffers(pipe);
  stop = true;
  // More data, but no end: only the stop flag can end this hash. (Where the flush
  // does not wait, the hash may already have ended and closed its side.)
  if (first) WriteFile(pipe, "second", 6, &wrote, nullptr);
  // The thirty-second bound makes a hash that never checks the flag fail the test instead of
  // hanging it.
  const bool ended = hashing.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  DisconnectNamedPipe(pipe);
  CloseHandle(pipe);
  EXPECT_TRUE(connected && first);
  EXPECT_TRUE(ended) << "hash_file did not look at the stop flag between reads";
  // A stopped hash yields std::nullopt, not a digest of the bytes read so far.
  EXPECT_EQ(hashing.get(), std::nullopt);
}

}  // namespace

namespace {

// Windows (and Wine) refuse to delete a read-only file; files copied from a disc
// or a read-only backup carry the attribute.
TEST(ReadOnlyFile, IsDeletedAndRecreatedAsTheUpdatersOwn) {
  TempFolder folder;
  // Each call writes the named file, marks it read-only and returns its wide path, so each helper
  // below starts from a read-only file.
  const auto read_only = [&](const char* name) {
    folder.write(name, "old");
    const fs::path path = folder / name;
    EXPECT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    return path.wstring();
  };
  EXPECT_EQ(vup::delete_file(read_only("a.rk")), 0);
  EXPECT_FALSE(fs::exists(folder / "a.rk"));

  vup::remove_file(read_only("b.rk"));
  EXPECT_FALSE(fs::exists(folder / "b.rk"));

  // create must replace the read-only file rather than fail, as the content that reads back shows.
  vup::OutputFile file;
  ASSERT_TRUE(file.create(read_only("c.rk.vup-part")));
  ASSERT_TRUE(file.write_all("new", 3));
  ASSERT_TRUE(file.flush_and_close());
  EXPECT_EQ(read_bytes(folder / "c.rk.vup-part"), "new");

  const std::wstring state = read_only("VelmoraUpdater.state.json");
  // The atomic write must succeed even though its destination is read-only.
  EXPECT_TRUE(vup::write_file_atomically(state, "{}", 2));
  EXPECT_EQ(read_bytes(folder / "VelmoraUpdater.state.json"), "{}");
}

}  // namespace

namespace {

TEST(DeleteGameFile, LeavesNeitherTheFileNorItsNameAside) {
  TempFolder folder;
  folder.write("bin/old.dll", "old");
  const fs::path path = folder / "bin/old.dll";
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  // Deleting a read-only file returns 0 and leaves no .vup-gone name beside it. A second delete
  // reports ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(vup::delete_game_file(path.wstring()), 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(folder / "bin/old.dll.vup-gone"));
  EXPECT_EQ(vup::delete_game_file(path.wstring()), ERROR_FILE_NOT_FOUND);
}

}  // namespace
