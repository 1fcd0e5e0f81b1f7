// The closing credits: a text in a small subset of the Rich Text Format (a font table, the
// control words f, fs, b and line, hexadecimal and quote escapes) scrolled upwards at 62.5
// pixels a second over a slide show of 8-bit pictures that fade in from a colour, hold and
// fade out to it, with looping music, until the text has left the screen or a key or a
// mouse button ends the run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"
#include "platform/window.h"

class Direct2DMng;

struct CreditsSegment {
  int style = 0;
  int font = 0;
  int bold = 0;
  int lineEnd = 0;
  int size = 0;  // half points
  std::string text;
};

struct CreditsStyle {
  std::string face;
  int bold = 0;
  int size = 0;
  std::shared_ptr<kov::platform::Font> font;
};

class CreditsText {
 public:
  // The tables' sizes: font numbers 0..9, 32 styles, 500 segments. What lies beyond them
  // is ignored.
  static constexpr int kMaxFonts = 10;
  static constexpr int kMaxStyles = 32;
  static constexpr int kMaxSegments = 500;

  // Reads the file; an empty text when it is missing or has no font table.
  bool load(const std::string& path);
  // The same from the file's bytes.
  void parse(std::string_view text);

  const std::vector<CreditsSegment>& segments() const { return _segments; }
  std::vector<CreditsStyle>& styles() { return _styles; }
  const std::vector<CreditsStyle>& styles() const { return _styles; }
  int fontCount() const { return _fontCount; }
  const std::string& face(int font) const;

 private:
  bool readFontTable(std::string_view line);
  void readLine(std::string line);
  void endSegment(bool lineEnd);
  void buildStyles();

  std::array<std::string, kMaxFonts> _faces{};
  int _fontCount = 0;
  std::vector<CreditsStyle> _styles;
  std::vector<CreditsSegment> _segments;
  CreditsSegment _current;
  bool _skipNext = false;
};

// An uncompressed 8-bit picture with its colour table (blue, green, red, 0 at byte 54).
struct CreditsPicture {
  int width = 0, height = 0;
  std::array<std::uint32_t, 256> colours{};  // 0x00RRGGBB
  std::vector<std::uint8_t> pixels;           // top row first
  // False (and the picture empty) for anything but such a file.
  bool read(const std::vector<std::uint8_t>& bytes);
};

// One fade step: own - (own - colour) x step / steps per channel (toward colour) or
// colour - (colour - own) x step / steps (from colour), with 0x00RRGGBB values.
std::uint32_t creditsFadeOut(std::uint32_t own, std::uint32_t colour, int step, int steps);
std::uint32_t creditsFadeIn(std::uint32_t own, std::uint32_t colour, int step, int steps);

class CCreditsWnd : public kov::platform::Window {
 public:
  CCreditsWnd(kov::platform::Window* mainWindow, std::string textPath, int pictureCount, std::string pictureBase,
              Direct2DMng* display);
  ~CCreditsWnd() override;

  // Runs until the text has left the screen or a key or mouse button; false without a
  // window to run in. colour: red + 256 x green + 65536 x blue.
  bool run(int steps, int stepMs, int holdMs, std::uint32_t colour);
  void finish() { _done = true; }

  const CreditsText& text() const { return _text; }
  int lastTextPosition() const { return _lastTextPosition; }
  int pictureIndex() const { return _pictureIndex; }
  // Fade phases: 0 hold, 1 fade out, 2 fade in.
  int fadePhase() const { return _phase; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  bool step();
  void drawFrame(int scroll);

  kov::platform::Window* _mainWindow;
  Direct2DMng* _display;
  CreditsText _text;
  std::vector<CreditsPicture> _pictures;
  int _width = 640, _height = 480;
  int _lastTextPosition = 100000;
  bool _done = false;
  int _firstSegment = 0, _firstY = 0;
  // The run's state.
  int _steps = 50, _stepMs = 8, _holdMs = 5000;
  std::uint32_t _colour = 0;
  int _phase = 1, _step = 0, _pictureIndex = -1;
  std::uint32_t _phaseStart = 0, _scrollTime = 0;
  int _scroll = 0;
  CreditsPicture _working;
  std::uint32_t _music = 0;
};
