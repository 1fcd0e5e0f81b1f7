// CSkinFrameWnd, a floating child window of a screen with bitmap borders and corners, a
// title bar (CSkinTitleBar) with minimise, maximise and close buttons, and one content
// window inside: moved by its title bar, resized by its edges and corners, maximised over
// its parent. CSkinInputDlg is the kit's modal text prompt.
#pragma once

#include <memory>
#include <string>

#include "menu/skin_button.h"
#include "menu/skin_edit.h"

class CSkinFrameWnd;

class CSkinTitleBar : public SkinWnd {
 public:
  ~CSkinTitleBar() override;
  // 0 when either title picture is missing.
  int create(CSkinFrameWnd* frame);
  void setCaption(const Picture& caption);
  void setActive(bool active);
  void resize(int frameClientWidth);
  void updateButtonPictures();

  CSkinButton* closeButton() { return _close.get(); }
  CSkinButton* maximiseButton() { return _maximise.get(); }
  CSkinButton* minimiseButton() { return _minimise.get(); }

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void placeButtons();
  CSkinFrameWnd* _frame = nullptr;
  std::unique_ptr<CSkinButton> _close, _maximise, _minimise;
  Picture _active, _inactive, _current;
  bool _dragging = false;
  int _pressX = 0, _pressY = 0;
};

class CSkinFrameWnd : public SkinWnd {
 public:
  static constexpr unsigned kCloseButton = 0x80000;
  static constexpr unsigned kMaximiseButton = 0x10000;
  static constexpr unsigned kMinimiseButton = 0x20000;

  CSkinFrameWnd(kov::platform::Window* parent, int x, int y, int width, int height, unsigned buttons);
  ~CSkinFrameWnd() override;

  int getBorderSize(bool vertical) const;
  void setActive(bool active);
  bool active() const { return _active; }
  void toggleMaximise();
  void toggleMinimise();
  void setSize(int width, int height);
  void setMinSize(int width, int height);
  void layout();
  void setBounds(const kov::platform::Rect& bounds) {
    _bounds = bounds;
    _useBounds = true;
  }
  // The content window, owned by the frame (deleted with it).
  void setContent(std::unique_ptr<kov::platform::Window> content);
  kov::platform::Window* content() const { return _content.get(); }
  kov::platform::Rect contentRect() const { return _contentRect; }
  CSkinTitleBar* titleBar() { return _titleBar.get(); }
  unsigned buttons() const { return _buttons; }
  bool maximised() const { return _maximised; }
  bool minimised() const { return _minimised; }
  int titleHeight() const { return _titleHeight; }
  int borderWidth() const { return _borderWidth; }
  int borderHeight() const { return _borderHeight; }
  // The close button's request: the owner deletes the frame (deleting it from inside its
  // own message would free the object under the call).
  bool closeRequested() const { return _closeRequested; }
  void requestClose() { _closeRequested = true; }
  // The parent area maximising and edge drags keep to, in parent client coordinates.
  kov::platform::Rect limitArea() const;

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void onResized();
  kov::platform::Window* _parentWindow;
  std::unique_ptr<kov::platform::Window> _content;
  std::unique_ptr<CSkinTitleBar> _titleBar;
  unsigned _buttons;
  kov::platform::Rect _bounds{};
  bool _useBounds = false;
  int _borderWidth = 4, _borderHeight = 4;
  int _titleHeight = 0;
  int _minWidth = 150, _minHeight = 100;
  int _maxWidth = 640, _maxHeight = 480;
  kov::platform::Rect _saved{};
  kov::platform::Rect _contentRect{};
  int _anchorX = 0, _anchorY = 0;
  kov::platform::Rect _pressRect{};
  bool _left = false, _right = false, _top = false, _bottom = false;
  bool _sizing = false;
  bool _maximised = false, _minimised = false, _active = false;
  bool _closeRequested = false;
  Picture _vertBorder, _horzBorder, _cornerUL, _cornerUR, _cornerBL, _cornerBR;
};

class CSkinInputDlg : public SkinWnd {
 public:
  static constexpr int kConfirmed = 1;
  static constexpr int kCancelled = 2;

  CSkinInputDlg(kov::platform::Window* owner, int bufferSize, const char* prompt, const char* initial);
  ~CSkinInputDlg() override;

  // The framework's modal loop on the dialog: 1 confirmed (text() holds it), 2 cancelled.
  int runModal();
  // The answer once given (0 while the dialog runs).
  int result() const { return _result; }
  const std::string& text() const { return _buffer; }
  CSkinEdit& edit() { return _edit; }
  CSkinButton& confirmButton() { return _confirm; }
  CSkinButton& cancelButton() { return _cancel; }

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  kov::platform::Window* _owner;
  std::string _buffer;
  int _bufferSize;
  int _result = 0;
  Picture _dialog, _editPicture;
  std::shared_ptr<kov::platform::Font> _font;
  CSkinButton _cancel, _confirm;
  CSkinEdit _edit;
};
