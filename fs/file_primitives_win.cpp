// Win32 file primitives and CNG (BCrypt) SHA-256.
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "base/constants.h"
#include "fs/file_primitives.h"
#include "fs/sequential_read.h"
#include "fs/write_refusal.h"

namespace vup {
namespace {

constexpr DWORD read_chunk_size = 65536;
constexpr DWORD replace_flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

std::optional<std::uint32_t> attributes_of(const PathString& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

// The error of a failed replace or delete of `path`, read at once: access denied
// on a file that is still read-only says so instead of passing for a held file.
int refused(const PathString& path) {
  const int error = static_cast<int>(GetLastError());
  return refine_access_denied(error, attributes_of(path));
}

}  // namespace

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<UCHAR> object;
  ~State() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
    state_->algorithm = nullptr;
    failed_ = true;
    return;
  }
  DWORD object_length = 0;
  ULONG written = 0;
  if (BCryptGetProperty(state_->algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&object_length),
                        sizeof object_length, &written, 0) != 0) {
    failed_ = true;
    return;
  }
  state_->object.assign(object_length, 0);
  if (BCryptCreateHash(state_->algorithm, &state_->hash, state_->object.data(), object_length, nullptr, 0, 0) !=
      0) {
    state_->hash = nullptr;
    failed_ = true;
  }
}

Sha256::~Sha256() = default;

bool Sha256::update_piece(const unsigned char* bytes, std::uint32_t count) {
  // BCryptHashData takes a non-const pointer but does not write through it.
  return BCryptHashData(state_->hash, const_cast<UCHAR*>(bytes), count, 0) == 0;
}

bool Sha256::finish_digest(unsigned char (&digest)[32]) {
  return BCryptFinishHash(state_->hash, digest, sizeof digest, 0) == 0;
}

UniqueFile open_sequential(const PathString& path) {
  return UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

std::int64_t read_piece(const UniqueFile& file, unsigned char* buffer, std::uint32_t count) {
  DWORD got = 0;
  if (!ReadFile(file.get(), buffer, count, &got, nullptr)) return -1;
  return got;
}

OutputFile::~OutputFile() = default;

bool OutputFile::create(const PathString& path) {
  file_.close();
  // A link someone left at this name is deleted, not followed; CREATE_NEW with
  // FILE_FLAG_OPEN_REPARSE_POINT then refuses whatever is put back in between
  // (or could not be deleted) instead of opening it.
  make_writable(path);
  DeleteFileW(path.c_str());
  file_ = UniqueFile(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr));
  return file_.valid();
}

std::uint32_t OutputFile::write_some(const unsigned char* bytes, std::uint32_t count) {
  // A short write on Windows means the disk is full: it fails at once.
  DWORD wrote = 0;
  if (!WriteFile(file_.get(), bytes, count, &wrote, nullptr) || wrote != count) return 0;
  return count;
}

bool OutputFile::flush_and_close() {
  if (!file_.valid()) return false;
  const bool flushed = FlushFileBuffers(file_.get()) != 0;
  (void)file_.close();
  return flushed;
}

void OutputFile::close() { (void)file_.close(); }

bool OutputFile::is_open() const { return file_.valid(); }

int last_error_code() { return static_cast<int>(GetLastError()); }

// Windows refuses to replace or delete a read-only file; every file handed to
// these is one the updater owns (a game file, a backup, its own small files), so
// the attribute a disc or a backup left on it is cleared first.
void remove_file(const PathString& path) {
  // One query for a file that is not there, as most stale names are not.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  make_writable(path);
  DeleteFileW(path.c_str());
}

int delete_file(const PathString& path) {
  make_writable(path);
  return DeleteFileW(path.c_str()) ? 0 : refused(path);
}

int delete_game_file(const PathString& path) {
  make_writable(path);
  const PathString aside = path + widen_bytes(removal_suffix);
  make_writable(aside);
  DeleteFileW(aside.c_str());
  if (!MoveFileExW(path.c_str(), aside.c_str(), replace_flags)) return refused(path);
  // The name is durably gone; a file aside that cannot be deleted now (a scanner
  // holds it) is no game file and goes with the next stale-file cleanup.
  DeleteFileW(aside.c_str());
  return 0;
}

int flush_folder(const PathString&) { return 0; }

int replace_file(const PathString& source, const PathString& destination) {
  make_writable(destination);
  if (MoveFileExW(source.c_str(), destination.c_str(), replace_flags)) return 0;
  return refused(destination);
}

int copy_file(const PathString& source, const PathString& destination) {
  // CopyFileW removes a copy it could not finish.
  if (!CopyFileW(source.c_str(), destination.c_str(), TRUE)) return static_cast<int>(GetLastError());
  // A copy that is not on the disk is no copy: it goes, and the caller hears why.
  // A read-only source gives a read-only copy, which could not be opened to flush.
  make_writable(destination);
  int error = 0;
  {
    const UniqueFile copy(CreateFileW(destination.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy.valid() || !FlushFileBuffers(copy.get())) error = static_cast<int>(GetLastError());
  }
  if (error != 0) {
    make_writable(destination);
    DeleteFileW(destination.c_str());
  }
  return error;
}

bool is_in_use_error(int error) { return classify_windows_error(error) == WriteRefusal::held; }

bool create_parent_folders(const PathString& game_folder, const PathString& full_path,
                           std::vector<PathString>* created) {
  const PathString prefix = L"\\\\?\\" + game_folder + L"\\";
  if (full_path.size() <= prefix.size() || full_path.compare(0, prefix.size(), prefix) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (auto slash = full_path.find(L'\\', prefix.size()); slash != PathString::npos;
       slash = full_path.find(L'\\', slash + 1)) {
    const PathString folder = full_path.substr(0, slash);
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      if (created != nullptr) created->push_back(folder);
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return true;
}

bool remove_empty_folder(const PathString& folder) { return RemoveDirectoryW(folder.c_str()) != 0; }

std::optional<std::uint64_t> free_disk_space(const PathString& folder) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

std::string file_system_name(const PathString& folder) {
  std::vector<wchar_t> root(folder.size() + 2);
  if (!GetVolumePathNameW(folder.c_str(), root.data(), static_cast<DWORD>(root.size()))) return {};
  wchar_t name[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(root.data(), nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1)) return {};
  return narrow_ascii(name);
}

PathString program_path() {
  // Long enough for any path the platform gives; a cut path would name the wrong file.
  std::vector<wchar_t> buffer(32768);
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (length == 0 || length >= buffer.size()) return {};
  return PathString(buffer.data(), length);
}

PathString program_folder() {
  const PathString path = program_path();
  const auto slash = path.find_last_of(L'\\');
  if (slash == PathString::npos) return {};
  return path.substr(0, slash);
}

ReadResult read_whole_file(const PathString& path, std::uint32_t cap, std::string& bytes) {
  bytes.clear();
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD code = GetLastError();
    return (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) ? read_not_found : read_error;
  }
  // Room for what the file holds now (it may still change), up to the cap.
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
    bytes.reserve(static_cast<std::size_t>(static_cast<std::uint64_t>(size.QuadPart) < cap ? size.QuadPart : cap));
  }
  std::vector<char> chunk(read_chunk_size);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), chunk.data(), read_chunk_size, &got, nullptr)) {
      bytes.clear();
      return read_error;
    }
    if (got == 0) return read_ok;
    if (bytes.size() + got > cap) {
      bytes.clear();
      return read_too_large;
    }
    bytes.append(chunk.data(), got);
  }
}

std::optional<FileStat> file_stat(const PathString& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  FileStat stat;
  stat.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stat.last_write = (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
  return stat;
}

std::string narrow_ascii(PathView text) {
  std::string narrow(text.size(), '?');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 1 && text[i] <= 127) narrow[i] = static_cast<char>(text[i]);
  }
  return narrow;
}

PathString widen_bytes(std::string_view text) {
  PathString wide(text.size(), L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  return wide;
}

}  // namespace vup
