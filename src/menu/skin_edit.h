// CSkinEdit, the kit's text field drawn on a background picture: one or more lines, each
// with its origin (left edge and text bottom) and width; the text breaks into the next line
// where a line is full. Editable fields take blanks, ".", digits and letters, blink a caret
// and report focus, Enter, Tab and Escape.
#pragma once

#include <string>
#include <vector>

#include "menu/skin_wnd.h"

class CSkinEdit : public SkinWnd {
 public:
  struct Origin {
    int x = 0;
    int y = 0;
  };
  static constexpr std::size_t kKeptTextSize = 1024;
  static constexpr unsigned kBlinkTimer = 1;
  static constexpr std::uint32_t kBlinkMs = 200;

  CSkinEdit() = default;
  ~CSkinEdit() override;

  // maxLength -1: no limit. Without origins one line starts at (0, background height);
  // without widths every line is as wide as the background.
  int create(kov::platform::Window* parent, int x, int y, Picture background, std::shared_ptr<kov::platform::Font> font,
             int maxLength, const char* text, int lineCount = 1, const Origin* origins = nullptr,
             const int* widths = nullptr);
  void destroy();

  int setText(const std::string& text);
  std::string getText() const;
  int setEditable(bool editable);
  bool editable() const { return _editable; }
  int caretIndex() const { return _caret; }

  Origin caretPoint(int index) const;
  int indexAtPoint(int x, int y) const;

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  // The first character of each line; false when the text overflows the lines.
  bool breakLines(const std::string& text, std::vector<std::size_t>* starts) const;
  void render();
  int textWidth(std::string_view text) const;
  void tryEdit(const std::string& text, int caret);

  int _lineCount = 1;
  int _maxLength = -1;
  std::vector<Origin> _origins;
  std::vector<int> _widths;
  std::string _text;      // the window text
  std::string _keptText;  // shown at creation, kept when the window goes
  std::shared_ptr<kov::platform::Font> _font;
  Picture _background, _surface, _caretPicture;
  int _caret = 0;
  bool _blinkPhase = true;
  bool _caretShown = false;
  bool _editable = true;
  bool _focused = false;
};
