// INI profile files with the semantics of the Windows private-profile functions the
// simulator was written against: section and key names compare without regard to case,
// requested names are trimmed, values are trimmed and lose one pair of surrounding quotes,
// a missing file, section or key gives the caller's default.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kov::platform {

// Reads a string value. The result is cut to maxLength characters (a caller buffer of
// maxLength + 1 bytes).
std::string profileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          const std::string& file, std::size_t maxLength = 4095);

// Buffer form: copies at most bufferSize - 1 characters plus a terminator and returns the
// number of characters copied (0 for an empty buffer).
std::size_t profileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          char* buffer, std::size_t bufferSize, const std::string& file);

// Reads an integer: leading blanks, an optional sign and decimal digits; anything else
// after them is ignored; a value that does not start with a number gives 0.
int profileInt(std::string_view section, std::string_view key, int defaultValue, const std::string& file);

// Parses a value the way profileInt does (exposed for readers of already-read strings).
int parseProfileInt(std::string_view text);

// Writes a value: replaces it in place, adds a missing key at the end of its section or a
// missing section at the end of the file, creates a missing file. Every other line is kept.
// The file is replaced whole (writeFileBytes), so a reader never sees a part of it; a value
// that is there already writes nothing; a file that does not read as settings
// (profileTextProblem) is left alone and the write fails.
bool writeProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::string& file);

// Why the text cannot be a settings file: a NUL or another control byte no text file holds,
// a section name without its closing ']', or settings outside any section. Empty when it
// can be one (an empty text can).
std::string profileTextProblem(std::string_view text);
// The same for a file; empty too when the file is missing or cannot be read.
std::string profileFileProblem(const std::string& file);

// Names a settings file that is there but does not read as one, or holds none of the
// sections the program reads from it, once on standard error: "<file>: <cause>: the file is
// damaged or not a settings file; <remedy>", where the cause of a file without them names
// the first of knownSections. True when it named the file; a missing file is not named here.
bool reportDamagedSettingsFile(const std::string& file, std::initializer_list<std::string_view> knownSections,
                               std::string_view remedy);

// Holds a value in memory for a file that cannot take it (a read-only world): every later
// read of that key in that file gives the value, until releaseHeldProfileStrings.
void holdProfileString(std::string_view section, std::string_view key, std::string_view value,
                       const std::string& file);
void releaseHeldProfileStrings();

// The key names of one section in file order, and the section names of a file.
std::vector<std::string> profileSectionKeys(std::string_view section, const std::string& file);
std::vector<std::string> profileSectionNames(const std::string& file);

}  // namespace kov::platform
