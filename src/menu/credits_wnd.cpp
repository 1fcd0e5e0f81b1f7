/*
 * Plays scrolling credits over a series of fading pictures. CreditsText turns a small subset of
 * RTF into segments that refer to shared styles, and CreditsPicture reads 8-bit bitmaps whose
 * palettes make the fades cheap. The window's constructor loads both and creates the fonts; run()
 * then resets the state and lets a modal loop call step(), which advances the fade and the scroll
 * by the clock and calls drawFrame(). drawFrame() in turn leaves _lastTextPosition behind, from
 * which step() decides when to fade the music and when to end.
 */
#include "menu/credits_wnd.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "menu/game_settings.h"
#include "menu/rich_text.h"
#include "menu/skin_wnd.h"
#include "objects/direct2d/direct2d_mng.h"
#include "platform/app_loop.h"
#include "platform/file_io.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/time.h"
#include "sound/sound_unit.h"

namespace pf = kov::platform;

namespace {

// Only this many bytes of the first line are searched for the font table; later lines are cut at
// the smaller limit below.
constexpr std::size_t kFirstLineMax = 4095;
constexpr std::size_t kLineMax = 1023;
constexpr int kTextX = 70;
constexpr pf::Rgb kTextColour{255, 173, 0};

// The music's fade toward the end happens once in a run of the program.
bool musicFadeStarted = false;

using rtf::hexDigit;
using rtf::latin1;

std::string replaceEscapes(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    // Both hex digits must lie within the line. The sequence \'e9 becomes latin1(14 * 16 + 9),
    // that is latin1(233).
    if (line[i] == '\\' && i + 3 < line.size() + 0 && line[i + 1] == '\'' && hexDigit(line[i + 2]) >= 0 &&
        hexDigit(line[i + 3]) >= 0) {
      out += latin1(hexDigit(line[i + 2]) * 16 + hexDigit(line[i + 3]));
      i += 4;
      continue;
    }
    if (line[i] == '\\') {
      std::size_t end = i + 1;
      while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
      // A quote word goes with its delimiter.
      if (const char with = rtf::quoteCharacter(std::string_view(line).substr(i + 1, end - i - 1))) {
        out += with;
        // Skips the one character after the word, capped for a word that ends the line.
        i = std::min(line.size(), end + 1);
        continue;
      }
    }
    // Other control words are copied with their backslash, for readLine() to interpret.
    out += line[i++];
  }
  return out;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    // Accepts both kinds of line end. The text "a\r\n\r\nb" gives "a", an empty line and "b",
    // while a final line end adds no empty line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Mixes each of the three colour bytes separately. The callers make sure that steps is above 0 and
// step lies within 0 to steps.
std::uint32_t channelMix(std::uint32_t own, std::uint32_t colour, int step, int steps, bool out) {
  std::uint32_t result = 0;
  for (int shift : {0, 8, 16}) {
    const int o = static_cast<int>((own >> shift) & 0xFF), c = static_cast<int>((colour >> shift) & 0xFF);
    // From own 200 and colour 0, step 2 of 8 gives 200 - 50 = 150 on the way out and 0 + 50 = 50
    // on the way in.
    const int v = out ? o - (o - c) * step / steps : c - (c - o) * step / steps;
    result |= static_cast<std::uint32_t>(std::clamp(v, 0, 255)) << shift;
  }
  return result;
}

std::int32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Puts the bytes together lowest first, unsigned so that the top byte can be shifted into the
  // sign bit. The caller must know that four bytes are there.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                                   static_cast<std::uint32_t>(b[at + 2]) << 16 |
                                   static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace

std::uint32_t creditsFadeOut(std::uint32_t own, std::uint32_t colour, int step, int steps) {
  // Without steps the fade counts as finished: here that is the colour, in creditsFadeIn() the
  // picture's own value.
  return steps <= 0 ? colour : channelMix(own, colour, std::clamp(step, 0, steps), steps, true);
}

std::uint32_t creditsFadeIn(std::uint32_t own, std::uint32_t colour, int step, int steps) {
  return steps <= 0 ? own : channelMix(own, colour, std::clamp(step, 0, steps), steps, false);
}

// ---- the text ------------------------------------------------------------------------

const std::string& CreditsText::face(int font) const {
  // Gives the returned reference something lasting to refer to when the number is outside the
  // table.
  static const std::string none;
  return font >= 0 && font < kMaxFonts ? _faces[static_cast<std::size_t>(font)] : none;
}

bool CreditsText::load(const std::string& path) {
  const std::optional<std::string> text = pf::readFileText(path);
  // An unreadable file is parsed as empty text, which also clears what an earlier load left
  // behind.
  parse(text ? *text : std::string());
  return !_segments.empty();
}

void CreditsText::parse(std::string_view text) {
  _faces = {};
  _fontCount = 0;
  _styles.clear();
  _segments.clear();
  _current = {};
  _skipNext = false;
  std::vector<std::string> lines = splitLines(text);
  if (lines.empty()) return;
  // Without a font table in the first line nothing more is read, and the text stays without
  // segments.
  if (!readFontTable(std::string_view(lines[0]).substr(0, kFirstLineMax))) return;
  for (std::size_t i = 1; i < lines.size(); ++i) readLine(lines[i].substr(0, kLineMax));
  buildStyles();
}

bool CreditsText::readFontTable(std::string_view line) {
  std::size_t at = line.find("{\\fonttb");
  if (at == std::string_view::npos) return false;
  int highest = -1;
  // Searching from at + 1 keeps the table's own opening from matching as an entry. In
  // "{\fonttbl{\f0\fswiss Arial;}" the entry gives number 0, and the name between the blank and
  // the semicolon is "Arial".
  while ((at = line.find("{\\f", at + 1)) != std::string_view::npos) {
    std::size_t p = at + 3;
    if (p >= line.size() || !std::isdigit(static_cast<unsigned char>(line[p]))) continue;
    int number = 0;
    // The number stops growing once it reaches 1000, so a long row of digits cannot overflow.
    while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p])) && number < 1000)
      number = number * 10 + (line[p++] - '0');
    const std::size_t blank = line.find(' ', p);
    // An entry cut off in the middle ends the search, and the faces found so far stay.
    if (blank == std::string_view::npos) break;
    const std::size_t semicolon = line.find(';', blank + 1);
    if (semicolon == std::string_view::npos) break;
    // Font numbers past the table are ignored.
    if (number >= kMaxFonts) continue;
    _faces[static_cast<std::size_t>(number)] = std::string(line.substr(blank + 1, semicolon - blank - 1)).substr(0, 63);
    highest = std::max(highest, number);
  }
  // The count follows the highest number, so a table with only fonts 0 and 3 counts 4 and leaves 1
  // and 2 with empty names.
  _fontCount = highest + 1;
  return _fontCount > 0;
}

void CreditsText::endSegment(bool lineEnd) {
  // Only the text and the line end are reset afterwards; font, size and bold carry over to the
  // next segment and the next line.
  _current.lineEnd = lineEnd ? 1 : 0;
  // Segments past the table are ignored.
  if (static_cast<int>(_segments.size()) < kMaxSegments) _segments.push_back(_current);
  _current.text.clear();
  _current.lineEnd = 0;
}

void CreditsText::readLine(std::string raw) {
  // A line starting with a closing brace is dropped together with the line after it, so the flag
  // has to last from one call to the next.
  if (_skipNext) {
    _skipNext = false;
    return;
  }
  if (!raw.empty() && raw[0] == '}') {
    _skipNext = true;
    return;
  }
  const std::string line = replaceEscapes(raw);
  bool seen = false;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '\\') {
      // Plain text runs up to the next backslash or the end of the line.
      const std::size_t end = std::min(line.find('\\', i), line.size());
      _current.text = line.substr(i, end - i);
      seen = true;
      i = end;
      continue;
    }
    std::size_t p = i + 1;
    std::string word;
    while (p < line.size() && std::isalpha(static_cast<unsigned char>(line[p])) && word.size() < 32) word += line[p++];
    bool hasNumber = false;
    int number = 0;
    const std::size_t digits = p;
    // Six digits at most, so the number cannot overflow.
    while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p])) && p - digits < 6) {
      number = number * 10 + (line[p++] - '0');
      hasNumber = true;
    }
    // Closes the pending text before a format change, so that it keeps the format it was written
    // under.
    const auto split = [&] {
      if (seen) endSegment(false);
      seen = false;
    };
    if (word == "line") {
      // A line word with no text before it adds nothing. In "\fs24 Hello\line World" it closes
      // "Hello" with a line end, and "World" follows at the same size.
      if (seen) endSegment(true);
      seen = false;
    } else if (word == "fs" && hasNumber) {
      split();
      _current.size = std::min(number, 1000);
    } else if (word == "f" && hasNumber) {
      split();
      // A number past the table leaves the current font in place.
      if (number < kMaxFonts) _current.font = number;
    } else if (word == "b") {
      split();
      // i + 2 is the character right after the b: \b0 turns bold off, any other form turns it on.
      _current.bold = i + 2 < line.size() && line[i + 2] == '0' ? 0 : 1;
    }
    // The scan goes on at the next blank (skipped) or backslash.
    const std::size_t next = line.find_first_of(" \\", i + 1);
    if (next == std::string::npos) break;
    i = line[next] == ' ' ? next + 1 : next;
  }
  // Runs even without text, so a blank line in the file becomes an empty segment that drawFrame()
  // turns into vertical space.
  endSegment(true);
}

void CreditsText::buildStyles() {
  for (CreditsSegment& s : _segments) {
    const std::string& f = face(s.font);
    // Segments with the same face, size and bold share one style, so the window creates each font
    // once.
    const auto it = std::find_if(_styles.begin(), _styles.end(), [&](const CreditsStyle& st) {
      return st.face == f && st.size == s.size && st.bold == s.bold;
    });
    if (it != _styles.end()) {
      s.style = static_cast<int>(it - _styles.begin());
    } else if (static_cast<int>(_styles.size()) < kMaxStyles) {
      s.style = static_cast<int>(_styles.size());
      _styles.push_back({f, s.bold, s.size, nullptr});
    } else {
      // Styles past the table draw with the first one.
      s.style = 0;
    }
  }
}

// ---- the pictures --------------------------------------------------------------------

bool CreditsPicture::read(const std::vector<std::uint8_t>& b) {
  *this = {};
  // The size test comes first because the reads after it index into the headers and the 256
  // palette entries of 4 bytes. A picture that fails here or below stays empty with width 0, which
  // is how the window recognises it.
  if (b.size() < 54 + 1024 || b[0] != 'B' || b[1] != 'M' || le32(b, 14) != 40) return false;
  const std::int32_t w = le32(b, 18), h = le32(b, 22);
  const int bits = b[28] | b[29] << 8;
  // Only uncompressed 8-bit pictures up to 4096 each way are taken. The limit on h also has to
  // come before its sign is turned.
  if (bits != 8 || le32(b, 30) != 0 || w <= 0 || w > 4096 || h == 0 || h < -4096 || h > 4096) return false;
  const std::int32_t offset = le32(b, 10);
  // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 takes 8.
  const std::size_t stride = (static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
  const std::size_t rows = static_cast<std::size_t>(h < 0 ? -h : h);
  // Makes sure that every row lies inside the data before the loops copy them.
  if (offset < 54 + 1024 || static_cast<std::size_t>(offset) + stride * rows > b.size()) return false;
  width = w;
  height = static_cast<int>(rows);
  // The file keeps a palette entry as blue, green, red and a spare byte; here it becomes
  // 0x00RRGGBB.
  for (std::size_t i = 0; i < 256; ++i)
    colours[i] = static_cast<std::uint32_t>(b[54 + 4 * i + 2]) << 16 | static_cast<std::uint32_t>(b[54 + 4 * i + 1]) << 8 |
                 b[54 + 4 * i];
  pixels.resize(static_cast<std::size_t>(width) * rows);
  for (std::size_t y = 0; y < rows; ++y) {
    // A positive height means the bottom row is stored first, so with 3 rows the top one is read
    // from stored row 2. A negative height is stored from the top.
    const std::size_t source = static_cast<std::size_t>(offset) + stride * (h < 0 ? y : rows - 1 - y);
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(source), width, pixels.begin() + static_cast<std::ptrdiff_t>(y * width));
  }
  return true;
}

// ---- the window ----------------------------------------------------------------------

CCreditsWnd::CCreditsWnd(pf::Window* mainWindow, std::string textPath, int pictureCount, std::string pictureBase,
                         Direct2DMng* display)
    : _mainWindow(mainWindow), _display(display) {
  pictureCount = std::clamp(pictureCount, 0, 100);
  // The files are the base name followed by 0, 1, 2 and so on. One that fails keeps its place in
  // the order.
  for (int i = 0; i < pictureCount; ++i) {
    CreditsPicture p;
    // A missing or unreadable picture is drawn black.
    if (const auto bytes = pf::readFileBytes(pf::resolvePath(pictureBase + std::to_string(i) + ".bmp"))) p.read(*bytes);
    _pictures.push_back(std::move(p));
  }
  // The first picture sets the size of the drawing area; without it the present size stays.
  if (!_pictures.empty() && _pictures[0].width > 0) {
    _width = _pictures[0].width;
    _height = _pictures[0].height;
  }
  _text.load(pf::resolvePath(textPath));
  for (CreditsStyle& s : _text.styles()) {
    // Half points to pixels at 96 dots per inch.
    const int pixels = std::max(1, s.size / 2 * 96 / 72);
    s.font = pf::Font::create(s.face.empty() ? "Arial" : s.face, -pixels, s.bold ? 700 : 400);
    // If this fails as well the font stays null, and drawFrame() passes over the segments of that
    // style.
    if (!s.font) s.font = pf::Font::create("Arial", -pixels, s.bold ? 700 : 400);
  }
}

CCreditsWnd::~CCreditsWnd() { destroy(); }

bool CCreditsWnd::run(int steps, int stepMs, int holdMs, std::uint32_t colour) {
  // False means that the credits could not start; once the window stands, the call returns true
  // after they end.
  if (!_mainWindow || !_mainWindow->exists()) return false;
  if (!exists() && !create("KOVCredits", "", pf::WS_CHILD | pf::WS_VISIBLE, _mainWindow->clientRect(), _mainWindow))
    return false;
  setFocus();
  if (_display) _display->flipToGDI(0);
  // At least one step, since the fades divide by it.
  _steps = std::max(1, steps);
  _stepMs = std::max(0, stepMs);
  _holdMs = std::max(0, holdMs);
  // red + 256 x green + 65536 x blue, kept as 0x00RRGGBB.
  _colour = (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  if (soundMngrPtr) {
    SoundPlayParams params;
    params.once = 0;
    params.volume = std::clamp(gameSettings().musicVolume, 0.0f, 1.0f);
    params.minimumDistance = 50.0f;
    params.maximumDistance = 500.0f;
    params.kind = 0;
    _music = soundMngrPtr->playByName(pf::resolvePath(menuPath("Wav\\credits.wav")), &params);
  }
  _done = false;
  _firstSegment = 0;
  _firstY = 0;
  // The first baseline starts 50 pixels below the drawing area: with a height of 480 it is at 0 -
  // (-530) = 530.
  _scroll = -50 - _height;
  _pictureIndex = -1;
  _phase = 1;
  // Starting as a fade-out that is already over makes the first step() move from index -1 to
  // picture 0. The start time is set back by one step so that this happens without a wait.
  _step = _steps + 1;
  _phaseStart = pf::timeGetTime() - static_cast<std::uint32_t>(_stepMs);
  _scrollTime = pf::timeGetTime();
  const bool anyPicture = std::any_of(_pictures.begin(), _pictures.end(), [](const CreditsPicture& p) { return p.width > 0; });
  if (_text.segments().empty() && !anyPicture) {
    // Nothing to scroll and nothing to fade: one black page and the credits are over.
    drawFrame(_scroll);
  } else {
    pf::runModalLoop([this] { return step(); }, _mainWindow->handle());
  }
  // The picture copy is let go, the music stopped and the window destroyed, so the next run
  // creates its window again.
  _working = {};
  if (soundMngrPtr && _music) soundMngrPtr->stop(_music, 0);
  _music = 0;
  destroy();
  return true;
}

bool CCreditsWnd::step() {
  if (_done || !exists()) return true;
  // The times are subtracted unsigned, so the differences stay right when the millisecond counter
  // wraps.
  const std::uint32_t now = pf::timeGetTime();
  bool redraw = false;
  if (!_pictures.empty()) {
    // Phase 0 holds the picture, phase 1 fades it to _colour and phase 2 fades the next one in.
    // _step counts from 1, and a value above _steps means that the fade is complete.
    if (_phase == 0) {
      if (now - _phaseStart >= static_cast<std::uint32_t>(_holdMs)) {
        _phase = 1;
        _step = 1;
        _phaseStart = now;
      }
    } else if (now - _phaseStart >= static_cast<std::uint32_t>(_stepMs)) {
      const CreditsPicture* own =
          _pictureIndex >= 0 ? &_pictures[static_cast<std::size_t>(_pictureIndex)] : nullptr;
      if (_phase == 1 && _step > _steps) {
        // Goes back to picture 0 after the last one. The copy starts with its whole palette set to
        // _colour, which is where the fade-out ended, so the change does not show.
        _pictureIndex = (_pictureIndex + 1) % static_cast<int>(_pictures.size());
        _working = _pictures[static_cast<std::size_t>(_pictureIndex)];
        _working.colours.fill(_colour);
        _phase = 2;
        _step = 1;
      } else if (_phase == 2 && _step > _steps) {
        _phase = 0;
      } else if (own) {
        // Each step is computed from the untouched original palette, so rounding does not add up.
        // The pixel indices stay as they are.
        for (std::size_t i = 0; i < 256; ++i)
          _working.colours[i] = _phase == 1 ? creditsFadeOut(own->colours[i], _colour, _step, _steps)
                                            : creditsFadeIn(own->colours[i], _colour, _step, _steps);
        ++_step;
      }
      _phaseStart = now;
      redraw = true;
    }
  }
  // One pixel for each 16 ms, rounded: 40 ms gives 3. _scrollTime moves on only when a pixel is
  // due, so intervals under 8 ms add up and are not lost.
  const int pixels = static_cast<int>(std::lround((now - _scrollTime) / 16.0));
  if (pixels > 0) {
    _scroll += pixels;
    // Times 16, the position is the milliseconds until the end of the text reaches the top; 7680
    // ms is 480 pixels. At 300 pixels the stop gets 4800 ms.
    if (!musicFadeStarted && _lastTextPosition * 16 < 7680) {
      musicFadeStarted = true;
      if (soundMngrPtr && _music) soundMngrPtr->stop(_music, std::max(0, _lastTextPosition * 16));
    }
    // Below 0 the last segment placed has passed the top, and the credits end.
    if (_lastTextPosition < 0) {
      finish();
      return true;
    }
    _scrollTime = now;
    redraw = true;
  }
  if (redraw) drawFrame(_scroll);
  return _done;
}

void CCreditsWnd::drawFrame(int scroll) {
  if (!_display || !_display->backSurface()) return;
  pf::Surface& back = *_display->backSurface();
  pf::Surface work(_width, _height, back.format());
  work.fill(nullptr, pf::packColor(work.format(), 0, 0, 0));
  if (_working.width > 0) {
    // Pictures may differ in size from the first one; what does not fit is cut, and what they do
    // not cover stays black.
    for (int y = 0; y < std::min(_height, _working.height); ++y)
      for (int x = 0; x < std::min(_width, _working.width); ++x) {
        const std::uint32_t c =
            _working.colours[_working.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(_working.width) +
                                             static_cast<std::size_t>(x)]];
        work.setPixel(x, y, pf::packColor(work.format(), static_cast<std::uint8_t>(c >> 16),
                                          static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)));
      }
  }
  pf::DeviceContext dc(work);
  dc.setTextAlign(pf::TA_LEFT | pf::TA_BASELINE);
  dc.setBkMode(pf::BackgroundMode::Transparent);
  dc.setTextColor(kTextColour);
  const auto& segments = _text.segments();
  const auto& styles = _text.styles();
  // _firstY is a position in the whole text, and taking off the scroll gives the place on the
  // screen.
  int x = kTextX, y = _firstY - scroll;
  for (std::size_t i = static_cast<std::size_t>(_firstSegment); i < segments.size(); ++i) {
    const CreditsSegment& s = segments[i];
    const std::shared_ptr<pf::Font>& font =
        s.style >= 0 && static_cast<std::size_t>(s.style) < styles.size() ? styles[static_cast<std::size_t>(s.style)].font
                                                                          : nullptr;
    if (!font) continue;
    dc.selectFont(font);
    const int w = font->textWidth(s.text), h = font->lineHeight();
    // y is the baseline, so the box of a segment lies above it.
    const pf::Rect r{x, y - h, x + w, y};
    const bool empty = w <= 0 || h <= 0;
    if (r.right > 0 && r.left < _width && r.bottom > 0 && r.top < _height) {
      dc.textOut(x, y, s.text);
    } else if (!empty) {
      // Positions only go down the page from here, so nothing further can be visible.
      if (r.top >= _height) break;
      // A segment wholly above the area becomes the start for the next frames, so passed text is
      // not walked again. This relies on the scroll only growing during a run; run() resets both
      // values.
      if (r.bottom <= 0) {
        _firstSegment = static_cast<int>(i);
        _firstY = y + scroll;
      }
    }
    if (s.lineEnd) {
      x = kTextX;
      // The line moves down by the height of its last segment plus 5 pixels.
      y += h + 5;
    } else {
      x += w;
    }
    // Written for each segment placed, so the last one before the loop ends decides what step()
    // sees.
    _lastTextPosition = y + h + 5;
  }
  back.blit(nullptr, work, nullptr);
  _display->present(0);
}

pf::LRESULT CCreditsWnd::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  switch (message) {
    case pf::WM_KEYDOWN:
    case pf::WM_SYSKEYDOWN:
    case pf::WM_LBUTTONDOWN:
    case pf::WM_RBUTTONDOWN:
      // A key or a mouse button ends the credits early.
      finish();
      return defWindowProc(message, wParam, lParam);
    // Nothing is drawn for paint messages, as the frames go out through the display's back
    // surface.
    case pf::WM_PAINT:
    case pf::WM_ERASEBKGND: return 0;
    default: return defWindowProc(message, wParam, lParam);
  }
}
