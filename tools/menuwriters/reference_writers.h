// Writers of the debriefing's and the reference screen's files: the reference database
// refers.ref with every entry's description and picture under the reference root, the
// debriefing pages, tabs and icon strips, the reference list's pictures and the 3D view's
// border pieces under the menu data root.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "menu/reference_file.h"

namespace menuwriters {

// refers.ref's bytes (texts cut to their fields less the terminator).
std::string referenceFileBytes(const std::vector<ReferenceEntry>& entries);

// The demo world's aircraft, vehicles, ships, sites and weapons, with the ".x" model of each.
std::vector<ReferenceEntry> demoReferenceEntries();

// A description in the rich-text subset the screens read.
std::string referenceDescription(const ReferenceEntry& entry);

// refers.ref and each entry's "<name>\<name>_0.rtf" and "_0.bmp" under the reference root
// (the movies "_0.avi" come from the movie writer).
bool writeReferenceFiles(const std::filesystem::path& referenceRoot);

// "Bmp\Deb\*", "Bmp\Ref\*" and the model view's "Bmp\FrameWnd\mv*" under the menu root.
bool writeDebriefAndReferencePictures(const std::filesystem::path& menuRoot);

}  // namespace menuwriters
