// Writers of the briefing documents: rich-text files with underlined yellow links, their
// link tables ".brl" (516-byte records: link text, code, argument text) and the pictures the
// links name, for the demo world and for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "menu/menu_state_format.h"
#include "menu/rich_text.h"

namespace menuwriters {

// The link table's bytes; texts longer than 255 bytes are cut so that each keeps its
// terminator.
std::vector<std::uint8_t> linkTableBytes(const std::vector<LinkRecord>& records);

// A rich-text document: a font table (Arial, Courier New), a colour table whose entry 1 is
// the links' yellow, and body lines in which "[link text]" becomes a link.
std::string briefingDocument(const std::string& title, const std::vector<std::string>& lines);

// The briefing map's palettes: the flights, "Arm" (or "Visit" in flight), "Fly", "Briefing"
// and the zoom on the left, the 17 layer toggles on the bottom palettes.
std::vector<MenuPaletteRecord> briefingMapPalettes(const std::string& state, bool inFlight);

// The map of the demo terrain in the briefing map's projection (454 x 590 pixels at zoom 1
// over 819,200 m by 1,064,960 m, drawn at four units a pixel): the sea around the land, the
// lakes, the forests, the airfields' runways and towns and the roads between the fields.
std::vector<std::uint8_t> briefingMapPicture();
// The 50 km grid and the place names of the same projection.
std::vector<std::uint8_t> briefingGridPicture();
std::vector<std::uint8_t> briefingTextPicture();
// "Emf\hist1.emf" to "hist3.emf", "Text.emf", "Grid.emf" and the icon sheets, selection
// markers and scroll bars of "Bmp\TSD" under the menu data root.
bool writeBriefingMapFiles(const std::filesystem::path& menuRoot);

// The briefing of every demo mission: "Txt\<id>.rtf" under the briefing root with its link
// table, and under the resource root the files its links name: a second text, the movie, a
// picture, the entity a target link names, and the objectives' model with its text.
bool writeDemoBriefings(const std::filesystem::path& briefingRoot, const std::filesystem::path& resourceRoot);

// The demo world's briefing of mission 1, "Txt\1.rtf" under the briefing root with its
// "1.brl", and the files its links name under the resource root (a second text, a picture;
// the video is the start-up movie intro.avi).
bool writeBriefingFiles(const std::filesystem::path& briefingRoot, const std::filesystem::path& resourceRoot);

}  // namespace menuwriters
