/*
 * Turns time-of-day colour records into the text of a colour-set file and writes it out.
 * encodeColorSetFile builds the whole text, writeColorSetFile passes it on as bytes, and
 * demoColorSets supplies a ready set of records.
 */
#include "color_set_writer.h"

#include <fstream>
#include <sstream>

#include "platform/file_io.h"

namespace terrainwriters {
namespace {

// The blank goes before each number, so a colour can follow any field directly and no line ends in
// a blank.
void appendRgb(std::ostringstream& out, const Rgb& c) { out << ' ' << c.r << ' ' << c.g << ' ' << c.b; }

}  // namespace

std::string encodeColorSetFile(const std::vector<ColorSetRecord>& records, const std::string& comment) {
  std::ostringstream out;
  // comment must be a single line: only its start gets the ';', so text after a line break would
  // stand as a record line.
  if (!comment.empty()) out << "; " << comment << "\r\n";
  out << "; hh mm  zenith  haze  toward-sun  across-sun  away-from-sun  haze-amount\r\n";
  for (const ColorSetRecord& r : records) {
    out << r.hour << ' ' << r.minute;
    appendRgb(out, r.zenith);
    appendRgb(out, r.haze);
    appendRgb(out, r.towardSun);
    appendRgb(out, r.acrossSun);
    appendRgb(out, r.awayFromSun);
    out << ' ' << r.hazeAmount << "\r\n";
  }
  return out.str();
}

bool writeColorSetFile(const std::filesystem::path& path, const std::vector<ColorSetRecord>& records,
                       const std::string& comment) {
  return kov::platform::writeFileBytes(path, encodeColorSetFile(records, comment));
}

// Records run in time order, and 0:00 and 23:59 hold the same values, so the colours do not jump
// at midnight.
std::vector<ColorSetRecord> demoColorSets() {
  return {
      {0, 0, {8, 10, 30}, {10, 12, 30}, {20, 22, 50}, {16, 18, 44}, {12, 14, 38}, 90},
      {4, 30, {10, 12, 36}, {14, 16, 36}, {30, 28, 60}, {20, 22, 50}, {14, 16, 40}, 110},
      {6, 0, {70, 90, 160}, {150, 120, 110}, {255, 170, 110}, {200, 150, 140}, {120, 120, 160}, 200},
      {8, 0, {80, 140, 240}, {170, 180, 200}, {230, 220, 210}, {190, 205, 235}, {170, 195, 240}, 235},
      {12, 0, {89, 150, 255}, {180, 200, 230}, {206, 224, 255}, {178, 207, 255}, {178, 207, 255}, 255},
      {17, 0, {85, 140, 240}, {175, 180, 200}, {240, 215, 190}, {190, 200, 230}, {170, 190, 235}, 235},
      {19, 0, {60, 70, 140}, {150, 100, 90}, {255, 140, 80}, {190, 120, 120}, {100, 100, 150}, 190},
      {20, 30, {14, 16, 44}, {16, 16, 36}, {50, 34, 60}, {26, 24, 54}, {16, 18, 42}, 120},
      {23, 59, {8, 10, 30}, {10, 12, 30}, {20, 22, 50}, {16, 18, 44}, {12, 14, 38}, 90},
  };
}

}  // namespace terrainwriters
