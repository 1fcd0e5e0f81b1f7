#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kov::platform {
namespace {

// A name beside the target that no other writer (thread or process) picks at the same time.
std::filesystem::path temporaryNameFor(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + string in optimised builds.
  std::string name(1, '.');
  name += path.filename().string();
  name += ".kovtmp-";
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
  return path.parent_path() / name;
}

bool fail(std::string* reason, int error) {
  if (reason) *reason = std::strerror(error);
  return false;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<std::string> readFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeFileBytes(const std::filesystem::path& file, const void* data, std::size_t size, MakeFolders folders,
                    std::string* reason) {
  if (file.filename().empty()) return fail(reason, EISDIR);
  std::error_code ec;
  if (folders == MakeFolders::Yes && file.has_parent_path())
    std::filesystem::create_directories(file.parent_path(), ec);
  // A settings file linked from elsewhere stays linked: the file it names is replaced.
  std::filesystem::path path = file;
  if (std::filesystem::is_symlink(file, ec)) {
    const std::filesystem::path target = std::filesystem::canonical(file, ec);
    if (!ec) path = target;
  }
  // The replacement takes the old file's permissions; a new file those the umask leaves.
  mode_t mode = 0666;
  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  if (replacing) {
    if (S_ISDIR(old.st_mode)) return fail(reason, EISDIR);
    mode = old.st_mode & 07777;
  }
  const std::filesystem::path temporary = temporaryNameFor(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return fail(reason, errno);
  int error = 0;
  if (replacing && ::fchmod(fd, mode) != 0) error = errno;
  const char* bytes = static_cast<const char*>(data);
  std::size_t written = 0;
  while (error == 0 && written < size) {
    const ssize_t n = ::write(fd, bytes + written, size - written);
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    written += static_cast<std::size_t>(n);
  }
  // On the disk before the name points at it: a crash right after the rename must not
  // leave an empty file where the old one was.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return fail(reason, error);
  }
  return true;
}

}  // namespace kov::platform
