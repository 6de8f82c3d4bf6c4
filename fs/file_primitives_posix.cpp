// POSIX file primitives: open/read/write/fsync/rename, statvfs, /proc/self/exe
// and OpenSSL's SHA-256.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fs/file_primitives.h"
#include "fs/file_stat_posix.h"
#include "fs/sequential_read.h"

namespace vup {
namespace {

constexpr std::size_t read_chunk_size = 65536;

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens a regular file for reading. O_NONBLOCK keeps the open of a pipe or device
// from waiting for a partner; anything but a regular file is then refused (errno
// EISDIR for a folder, EINVAL for the rest). On a regular file O_NONBLOCK changes
// nothing. `size` is the file's size when it was opened.
UniqueFile open_regular_file(const char* path, std::uint64_t& size) {
  UniqueFile file(open_retrying(path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) return file;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return UniqueFile();
  if (!S_ISREG(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    file.close();
    errno = error;
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return file;
}

ssize_t read_retrying(int fd, void* buffer, std::size_t count) {
  ssize_t got;
  do {
    got = ::read(fd, buffer, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

// Writes all `count` bytes, going on after short writes; false with errno set.
bool write_all_retrying(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t wrote = ::write(fd, bytes, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    bytes += wrote;
    count -= static_cast<std::size_t>(wrote);
  }
  return true;
}

PathString parent_of(const PathString& path) {
  const auto slash = path.find_last_of('/');
  if (slash == PathString::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a rename inside `folder` durable where it can. A folder that cannot be
// opened or synced (some file systems say EINVAL) leaves the rename done all the
// same: it only may not survive a power cut.
void sync_folder(const PathString& folder) {
  const UniqueFile fd(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (fd.valid()) (void)::fsync(fd.get());
}

}  // namespace

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  ~State() {
    if (context != nullptr) EVP_MD_CTX_free(context);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
    failed_ = true;
  }
}

Sha256::~Sha256() = default;

bool Sha256::update_piece(const unsigned char* bytes, std::uint32_t count) {
  return EVP_DigestUpdate(state_->context, bytes, count) == 1;
}

bool Sha256::finish_digest(unsigned char (&digest)[32]) {
  unsigned char full[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, full, &length) != 1 || length != sizeof digest) return false;
  std::memcpy(digest, full, sizeof digest);
  return true;
}

UniqueFile open_sequential(const PathString& path) {
  std::uint64_t size = 0;
  UniqueFile file = open_regular_file(path.c_str(), size);
  if (file.valid()) (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return file;
}

std::int64_t read_piece(const UniqueFile& file, unsigned char* buffer, std::uint32_t count) {
  return read_retrying(file.get(), buffer, count);
}

OutputFile::~OutputFile() = default;

bool OutputFile::create(const PathString& path) {
  file_.close();
  // A link or pipe someone left at this name goes; O_EXCL then makes sure that
  // the file opened is the new one, not something put back in between.
  (void)::unlink(path.c_str());
  file_ = UniqueFile(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
  if (!file_.valid()) return false;
  (void)::posix_fadvise(file_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

std::uint32_t OutputFile::write_some(const unsigned char* bytes, std::uint32_t count) {
  for (;;) {
    const ssize_t wrote = ::write(file_.get(), bytes, count);
    if (wrote < 0 && errno == EINTR) continue;
    // A short write is normal on POSIX (a signal, a nearly full disk): the caller
    // goes on with the rest; a full disk then fails the next call with ENOSPC.
    return wrote <= 0 ? 0 : static_cast<std::uint32_t>(wrote);
  }
}

bool OutputFile::flush_and_close() {
  if (!file_.valid()) return false;
  const bool flushed = ::fsync(file_.get()) == 0;
  // close can report a delayed write error (network file systems): that is a
  // failed flush too.
  const bool closed = file_.close();
  return flushed && closed;
}

void OutputFile::close() { (void)file_.close(); }

bool OutputFile::is_open() const { return file_.valid(); }

int last_error_code() { return errno; }

void remove_file(const PathString& path) { (void)::unlink(path.c_str()); }

int delete_file(const PathString& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int delete_game_file(const PathString& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int flush_folder(const PathString& folder) {
  const UniqueFile fd(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (!fd.valid()) return errno;
  if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

int replace_file(const PathString& source, const PathString& destination) {
  {
    // The content must be on the disk before the name points at it.
    const UniqueFile file(open_retrying(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (!file.valid()) return errno;
    if (::fsync(file.get()) != 0 && errno != EINVAL) return errno;
  }
  if (::rename(source.c_str(), destination.c_str()) != 0) return errno;
  // From here on the destination is the new file: this is success.
  sync_folder(parent_of(destination));
  return 0;
}

int copy_file(const PathString& source, const PathString& destination) {
  std::uint64_t size = 0;
  const UniqueFile from = open_regular_file(source.c_str(), size);
  if (!from.valid()) return errno;
  struct stat info {};
  if (::fstat(from.get(), &info) != 0) return errno;
  UniqueFile to(open_retrying(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL, info.st_mode & 0777));
  if (!to.valid()) return errno;
  const auto fail = [&] {
    const int error = errno;
    to = UniqueFile();
    ::unlink(destination.c_str());
    return error;
  };
  std::vector<char> chunk(read_chunk_size);
  for (;;) {
    const ssize_t got = read_retrying(from.get(), chunk.data(), chunk.size());
    if (got < 0) return fail();
    if (got == 0) break;
    if (!write_all_retrying(to.get(), chunk.data(), static_cast<std::size_t>(got))) return fail();
  }
  if (::fsync(to.get()) != 0) return fail();
  sync_folder(parent_of(destination));
  return 0;
}

bool is_in_use_error(int) { return false; }

bool create_parent_folders(const PathString& game_folder, const PathString& full_path,
                           std::vector<PathString>* created) {
  const PathString prefix = game_folder + "/";
  if (full_path.size() <= prefix.size() || full_path.compare(0, prefix.size(), prefix) != 0) {
    errno = EINVAL;
    return false;
  }
  for (auto slash = full_path.find('/', prefix.size()); slash != PathString::npos;
       slash = full_path.find('/', slash + 1)) {
    const PathString folder = full_path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0777) == 0) {
      if (created != nullptr) created->push_back(folder);
      if (const int error = flush_folder(parent_of(folder)); error != 0) {
        errno = error;
        return false;
      }
    } else if (errno != EEXIST) {
      return false;
    }
  }
  return true;
}

bool remove_empty_folder(const PathString& folder) { return ::rmdir(folder.c_str()) == 0; }

std::optional<std::uint64_t> free_disk_space(const PathString& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

namespace {

// A mount point as /proc/self/mounts writes it: space, tab, newline and backslash
// as three octal digits after a backslash.
std::string unescape_mount_field(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        text.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
        i += 3;
        continue;
      }
    }
    text.push_back(field[i]);
  }
  return text;
}

}  // namespace

std::string file_system_name(const PathString& folder) {
  // The type of the mount whose point is the longest leading part of the folder.
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return {};
  const std::string path = resolved;
  std::string mounts;
  if (read_whole_file("/proc/self/mounts", 16 * 1048576, mounts) != read_ok) return {};
  std::string best_type;
  std::size_t best_length = 0;
  std::size_t start = 0;
  while (start < mounts.size()) {
    std::size_t end = mounts.find('\n', start);
    if (end == std::string::npos) end = mounts.size();
    const std::string line = mounts.substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    const std::size_t third = second == std::string::npos ? second : line.find(' ', second + 1);
    if (third == std::string::npos) continue;
    const std::string point = unescape_mount_field(line.substr(first + 1, second - first - 1));
    const bool covers = point == "/" || path == point || path.compare(0, point.size() + 1, point + "/") == 0;
    if (covers && point.size() >= best_length) {
      best_length = point.size();
      best_type = line.substr(second + 1, third - second - 1);
    }
  }
  return best_type;
}

PathString program_path() {
  std::vector<char> buffer(32768);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  return PathString(buffer.data(), static_cast<std::size_t>(length));
}

PathString program_folder() {
  const PathString path = program_path();
  const auto slash = path.find_last_of('/');
  if (slash == PathString::npos || slash == 0) return {};
  return path.substr(0, slash);
}

ReadResult read_whole_file(const PathString& path, std::uint32_t cap, std::string& bytes) {
  bytes.clear();
  std::uint64_t size = 0;
  const UniqueFile file = open_regular_file(path.c_str(), size);
  if (!file.valid()) return (errno == ENOENT || errno == ENOTDIR) ? read_not_found : read_error;
  // Room for what the file holds now (it may still change), up to the cap.
  bytes.reserve(static_cast<std::size_t>(size < cap ? size : cap));
  std::vector<char> chunk(read_chunk_size);
  for (;;) {
    const ssize_t got = read_retrying(file.get(), chunk.data(), chunk.size());
    if (got < 0) {
      bytes.clear();
      return read_error;
    }
    if (got == 0) return read_ok;
    if (bytes.size() + static_cast<std::size_t>(got) > cap) {
      bytes.clear();
      return read_too_large;
    }
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

std::optional<FileStat> file_stat(const PathString& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return file_stat_of(info);
}

std::string narrow_ascii(PathView text) {
  std::string narrow;
  narrow.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 1 && lead <= 127) {
      narrow.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // One "?" per well-formed UTF-8 character; every other byte is a "?" of its own.
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    std::size_t k = 1;
    while (k < length && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) ++k;
    narrow.push_back('?');
    i += (k == length) ? length : 1;
  }
  return narrow;
}

PathString widen_bytes(std::string_view text) { return PathString(text); }

}  // namespace vup
