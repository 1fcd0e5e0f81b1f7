// Whole-file reads and writes in binary mode, for the program's readers and our writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kov::platform {

// The file's bytes; nothing when it cannot be opened.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& path);
std::optional<std::string> readFileText(const std::filesystem::path& path);

enum class MakeFolders { No, Yes };

// Replaces the file with the bytes, whole or not at all: they go to a new file in the same
// folder, which is flushed to the disk and then renamed over the old one, so a reader opens
// either the old file or the new one and never a part of it, and a failed write leaves the
// old file as it was. The new file keeps the old one's permission bits. With
// MakeFolders::Yes missing parent folders are made first. False when the file cannot be
// written completely; *reason (when given) then holds the system's reason.
bool writeFileBytes(const std::filesystem::path& path, const void* data, std::size_t size,
                    MakeFolders folders = MakeFolders::No, std::string* reason = nullptr);
inline bool writeFileBytes(const std::filesystem::path& path, const std::string& bytes,
                           MakeFolders folders = MakeFolders::No, std::string* reason = nullptr) {
  return writeFileBytes(path, bytes.data(), bytes.size(), folders, reason);
}
inline bool writeFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                           MakeFolders folders = MakeFolders::No, std::string* reason = nullptr) {
  return writeFileBytes(path, bytes.data(), bytes.size(), folders, reason);
}

}  // namespace kov::platform
