// The cockpit folder's readers: the cockpit list and a cockpit's description file (checked
// ranges, file names kept inside the folder), the cursor files, and, for flag 3, a whole
// cockpit load and frame with that description and no bitmaps.
#include <cmath>

#include "cockpit/mcockpit.h"
#include "cockpitview/cockpit_description.h"
#include "cockpitview/cockpit_render.h"
#include "cockpitview/cursor_file.h"
#include "cockpitwriters/cockpit_writers.h"
#include "fuzz_target.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace {

// A name passes when it has neither ".." nor a colon, the two ways it could lead out of the
// cockpit folder. The literal "NULL" is let through as it stands.
void checkName(const std::string& name) {
  if (name != "NULL" && (name.find("..") != std::string::npos || name.find(':') != std::string::npos)) __builtin_trap();
}

}  // namespace

// The first byte picks the reader and the rest is its file. Flag 2 decodes a cursor from memory
// and returns; the other flags write the bytes to the scratch folder as the list (1) or the
// description (0 and 3), read them back through readCockpit and trap on a value out of range. Flag
// 3 then also loads the cockpit and draws it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kov::platform;
  if (size < 1) return 0;
  // The static's initialiser runs once per process, so the root is set before the first relative
  // path such as "Cp\" is used and is not set again.
  static const bool rooted = [] {
    PathService::instance().setRoot(fuzz::scratchFolder());
    return true;
  }();
  (void)rooted;
  // The remainder makes every first byte a valid choice: 7 gives 3, the same as a plain 3.
  const std::uint8_t flag = data[0] % 4;
  ++data, --size;
  if (flag == 2) {
    const auto cursor = cockpitview::decodeCursor(data, size);
    // A refused cursor is a good outcome; only a decoded one must have exactly width times height
    // pixels.
    if (cursor && cursor->argb.size() != static_cast<std::size_t>(cursor->width) * cursor->height) __builtin_trap();
    return 0;
  }
  const std::filesystem::path folder = fuzz::scratchFolder() / "Cp";
  std::filesystem::create_directories(folder / "C");
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Both files are rewritten on every run, so nothing stays from the input before. The one that
  // does not carry the input gets fixed contents: a list whose only entry is folder C, or an empty
  // description.
  writeFileBytes(folder / "Cockpits.ibx", flag == 1 ? text : std::string("[COCKPITS]\nCockpit000=C\n"));
  writeFileBytes(folder / "C" / "cockpit.ibx", flag == 1 ? std::string() : text);
  cockpitview::CockpitDescription d;
  d.readCockpit("Cp\\", 0);
  if (d.outlineCount < 0 || d.outlineCount > cockpitview::CockpitDescription::kMaxOutline) __builtin_trap();
  if (d.panelHeight < 0 || d.panelHeight > cockpitview::CockpitDescription::kMaxPanelHeight) __builtin_trap();
  // The factor has to be finite only for an active gauge.
  for (const auto& g : d.gauges)
    if (g.active && !std::isfinite(g.radiansPerUnit)) __builtin_trap();
  for (const std::string& name : {d.subdirectory, d.panelFile, d.hudFile, d.lightsFile, d.lensFile, d.vario.fileName})
    checkName(name);
  if (flag == 3) {
    // The renderer gets a bare pointer to this surface, so the surface is declared first and
    // destroyed last.
    auto screen = Surface::create(640, 480, PixelFormat::RGB565, true);
    CockpitRender render(nullptr, 0);
    render.setTargetSurface(screen.get());
    render.setCockpitDir("Cp");
    if (render.load(0, 0)) {
      // The renderer is given this record's address, so it lives outside the loop and serves all
      // three view modes.
      CockpitDisplayData record;
      for (const int mode : {1, 5, 3}) {
        render.viewState().viewMode = mode;
        render.viewState().viewAngleA = 0.3f;
        // After the blank at index 9 come 40 letters in a row, so line breaking that looks for a
        // blank finds none there.
        render.viewState().messageText = "A MESSAGE WITHOUTANYBLANKATALLINITSFIRSTCHARACTERS";
        render.setCockpitState(&record);
        render.renderFrame(0, 100, 400);
        render.onLButtonDown(1, 100, 400);
      }
    }
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  const auto& cockpits = cockpitwriters::demoCockpits();
  for (const auto& c : cockpits) {
    seeds.add(c.folder + ".ibx", 0, cockpitwriters::cockpitDescriptionFile(c));
    seeds.add(c.folder + "_load.ibx", 3, cockpitwriters::cockpitDescriptionFile(c));
  }
  seeds.add("Cockpits.ibx", 1, cockpitwriters::cockpitListFile(cockpitwriters::demoCockpitOfType(), cockpits));
  seeds.add("Normal.cur", 2, cockpitwriters::cursorFile(false));
  seeds.add("point.cur", 2, cockpitwriters::cursorFile(true));
  // Flag 3 carries these extreme values on into loading and drawing, which flag 0 would not do.
  // The panel's file name would trap in checkName if it were kept as written.
  seeds.add("hostile.ibx", 3,
            std::string_view("[PANEL]\nPanelHeight=2048\nFileName=..\\x.bmp\nMainOffsetY=-8000\n[PANELST]\nNUM=99\n"
                             "[SPEEDCLOCK]\nActive=1\nFullClock=0.0\n[LIGHT000]\nActive=1\nOffsetX=1919\nRight=300\nBottom=300\n"
                             "[TEXTMESSAGE]\nLengthChar=120\n[MFD]\nLeftOffsetY=-8192\n"));
}
