// Writers of the briefing documents: rich-text files with underlined yellow links, their
// link tables ".brl" (516-byte records: link text, code, argument text) and the pictures the
// links name, for the demo world and for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "menu/rich_text.h"

namespace menuwriters {

// The link table's bytes; texts longer than 255 bytes are cut so that each keeps its
// terminator.
std::vector<std::uint8_t> linkTableBytes(const std::vector<LinkRecord>& records);

// A rich-text document: a font table (Arial, Courier New), a colour table whose entry 1 is
// the links' yellow, and body lines in which "[link text]" becomes a link.
std::string briefingDocument(const std::string& title, const std::vector<std::string>& lines);

// The demo world's briefing of mission 1, "Txt\1.rtf" under the briefing root with its
// "1.brl", and the files its links name under the resource root (a second text, a picture;
// the video is the start-up movie intro.avi).
bool writeBriefingFiles(const std::filesystem::path& briefingRoot, const std::filesystem::path& resourceRoot);

}  // namespace menuwriters
