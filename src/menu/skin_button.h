// CSkinButton, the bitmap push button of the kit (four state pictures "<base>_<0..3>.bmp":
// up, half down, down, disabled), with auto-repeat; and CBitmapPanel, a window showing a
// picture, the base of pages drawn on bitmaps.
#pragma once

#include <array>
#include <string>

#include "menu/skin_wnd.h"

// The click sounds the buttons play and how long they last (installed by the shell through
// UpLink; without it a button is silent and its animation does not wait).
class SkinClickSounds {
 public:
  virtual ~SkinClickSounds() = default;
  virtual void playClick(bool down) = 0;
  virtual float clickSeconds(bool down) = 0;
};

class CSkinButton : public SkinWnd {
 public:
  CSkinButton() = default;
  ~CSkinButton() override;

  // At (x, y) of parent with the size of picture 0 (50 x 50 without it); 0 when the window
  // exists. A base name that differs from the current one reloads the pictures.
  virtual int create(kov::platform::Window* parent, int x, int y, const char* base);
  virtual void destroy();

  void setBitmaps(const std::string& base);
  // Returns 1 when the button is now enabled, 0 when disabled (the flag when unchanged).
  int setDisabled(bool disabled);
  void getSize(int* width, int* height) const;
  void setAutoRepeat(bool on) { _autoRepeat = on; }
  bool pressed() const { return _pressed; }
  const std::string& baseName() const { return _baseName; }

  // Width of picture 0 of a base name, read from the file (0 when it is missing).
  static int pictureWidth(const std::string& base);

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

  static constexpr unsigned kDelayTimer = 1;
  static constexpr unsigned kRepeatTimer = 2;
  static constexpr std::uint32_t kDelayMs = 200;
  static constexpr std::uint32_t kRepeatMs = 50;

 private:
  void animate(bool down);
  void loadPictures(const std::string& base);
  bool insideWindowRect() const;

  std::array<Picture, 4> _pictures;
  bool _disabled = false;
  bool _pressed = false;
  bool _autoRepeat = false;
  bool _repeatClickPending = false;
  bool _captured = false;
  int _lastX = 0, _lastY = 0;
  std::string _baseName;
};

class CBitmapPanel : public SkinWnd {
 public:
  CBitmapPanel() = default;
  explicit CBitmapPanel(const std::string& picturePath);
  ~CBitmapPanel() override;

  virtual int create(kov::platform::Window* parent, int x, int y);
  virtual int destroy();

  // The surface subclasses draw on (a copy of the picture while the window exists).
  kov::platform::Surface* surface() { return _surface.get(); }

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 protected:
  Picture _source;
  Picture _surface;
};
