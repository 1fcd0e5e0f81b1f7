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

// Replaces the file with the bytes; with MakeFolders::Yes missing parent folders are made
// first. False when the file cannot be written completely.
bool writeFileBytes(const std::filesystem::path& path, const void* data, std::size_t size,
                    MakeFolders folders = MakeFolders::No);
inline bool writeFileBytes(const std::filesystem::path& path, const std::string& bytes,
                           MakeFolders folders = MakeFolders::No) {
  return writeFileBytes(path, bytes.data(), bytes.size(), folders);
}
inline bool writeFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                           MakeFolders folders = MakeFolders::No) {
  return writeFileBytes(path, bytes.data(), bytes.size(), folders);
}

}  // namespace kov::platform
