// The reader of menu state files: a token table (words and integers separated by any white
// space, line ends without meaning, keywords compared without case). Every token is bounded
// by its field's limit; a file that is malformed, truncated or beyond a limit is refused as
// a whole, so a state is either read completely or not at all.
#pragma once

#include <string>
#include <string_view>

#include "menu/menu_state_format.h"

// Parses the text of a state file into out (left unchanged on failure).
bool parseMenuState(std::string_view text, MenuStateRecord* out);
// Reads "<path>"; false when it is missing, too large or malformed.
bool readMenuStateFile(const std::string& path, MenuStateRecord* out);
// The file of a state: "<root>\Dat\<name>.trx".
std::string menuStateFilePath(const std::string& menuRoot, const std::string& name);
