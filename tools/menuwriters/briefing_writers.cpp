#include "menuwriters/briefing_writers.h"

#include <algorithm>
#include <cstring>

#include "menuwriters/menu_writers.h"
#include "platform/bmp.h"
#include "platform/file_io.h"
#include "platform/gdi.h"

namespace menuwriters {

namespace pf = kov::platform;

namespace {

void putText(std::uint8_t* field, const std::string& text) {
  const std::size_t n = std::min(text.size(), LinkRecord::kTextSize - 1);
  std::memcpy(field, text.data(), n);
}

// Body text with its RTF specials escaped.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '{' || c == '}') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> linkTableBytes(const std::vector<LinkRecord>& records) {
  std::vector<std::uint8_t> bytes(records.size() * LinkRecord::kRecordSize, 0);
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::uint8_t* r = bytes.data() + i * LinkRecord::kRecordSize;
    putText(r, records[i].text);
    const auto code = static_cast<std::uint32_t>(records[i].code);
    for (int k = 0; k < 4; ++k) r[LinkRecord::kTextSize + k] = static_cast<std::uint8_t>(code >> (8 * k));
    putText(r + LinkRecord::kTextSize + 4, records[i].argument);
  }
  return bytes;
}

std::string briefingDocument(const std::string& title, const std::vector<std::string>& lines) {
  std::string t = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}\r\n";
  t += "{\\colortbl;\\red255\\green255\\blue0;\\red200\\green255\\blue200;}\r\n";
  t += "\\pard\\plain\\f0\\fs28\\b\\cf2 " + escaped(title) + "\\b0\\par\r\n";
  for (const std::string& line : lines) {
    t += "\\fs20\\cf2 ";
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t open = line.find('[', at), close = open == std::string::npos ? open : line.find(']', open);
      if (close == std::string::npos) {
        t += escaped(line.substr(at));
        break;
      }
      t += escaped(line.substr(at, open - at));
      t += "{\\ul\\cf1 " + escaped(line.substr(open + 1, close - open - 1)) + "}";
      at = close + 1;
    }
    t += "\\par\r\n";
  }
  return t + "}\r\n";
}

bool writeBriefingFiles(const std::filesystem::path& briefingRoot, const std::filesystem::path& resourceRoot) {
  // Link codes: 0 a text, 1 a video, 3 a picture (names under the resource root).
  const std::vector<LinkRecord> links = {{"Alder", 0, "\\Briefing\\Alder.rtf"},
                                         {"the convoy", 1, "\\Avi\\intro.avi"},
                                         {"reconnaissance picture", 3, "\\Briefing\\Convoy.bmp"}};
  const std::string document = briefingDocument(
      "<header>", {"Take off from [Alder] and strike [the convoy] north of the runway.",
                   "Study the [reconnaissance picture] before you go: two trucks and a tank drive a loop about "
                   "2 km north of the field.",
                   "The SAM site at Birch covers 7 km: stay clear of it on the way home."});
  const std::string alder =
      briefingDocument("Alder", {"Home field: one east-west runway, the tower and the hangar on its south side.",
                                 "Land into the wind; the tower gives it with the landing clearance."});
  const pf::BmpImage picture = [] {
    pf::Surface surface(320, 200, pf::PixelFormat::XRGB8888);
    pf::DeviceContext dc(surface);
    dc.fillRect(surface.bounds(), {40, 70, 30});
    dc.fillRect({0, 96, 320, 104}, {90, 90, 90});
    for (int k = 0; k < 3; ++k)
      dc.fillRect({60 + 70 * k, 90, 90 + 70 * k, 110}, k == 2 ? pf::Rgb{70, 80, 40} : pf::Rgb{150, 140, 110});
    return pf::surfaceToBmp(surface);
  }();
  std::error_code ec;
  std::filesystem::create_directories(resourceRoot / "Briefing", ec);
  return pf::writeFileBytes(briefingRoot / "Txt" / "1.rtf", document, pf::MakeFolders::Yes) &&
         pf::writeFileBytes(briefingRoot / "Txt" / "1.brl", linkTableBytes(links), pf::MakeFolders::Yes) &&
         pf::writeFileBytes(resourceRoot / "Briefing" / "Alder.rtf", alder, pf::MakeFolders::Yes) &&
         pf::writeBmp((resourceRoot / "Briefing" / "Convoy.bmp").string(), picture);
}

}  // namespace menuwriters
