// What the user of the program must read: one line on standard error per problem, led by
// the program's name ("kovjets: Resource/Terrain/MAP.PTT: not a terrain stream file (bad
// magic)"). Unlike the trace, these lines are always printed. A line already printed is
// not printed again, so a reader asked twice for the same bad file says so once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kov::platform {

// The name that leads every line ("kovjets" unless a tool sets its own).
void setProgramName(std::string_view name);
const std::string& programName();

// "<program>: <text>".
void userNotice(std::string_view text);
// "<program>: <file>: <reason>"; the file is named relative to the root folder when it lies
// in it (as the user finds it there), else in full.
void reportFileProblem(const std::string& nativeFile, std::string_view reason);
// The reason of a failed system call for such a line ("No such file or directory").
std::string systemReason(int errorNumber);

// The form of a native path that reportFileProblem prints.
std::string displayPath(const std::string& nativeFile);

// Replaces standard error as the lines' destination and forgets the lines printed so far
// (tests); an empty function restores standard error.
void setNoticeSink(std::function<void(std::string_view)> sink);

}  // namespace kov::platform
