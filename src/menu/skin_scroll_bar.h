// CSkinScrollBar, the kit's bitmap scroll bar: a track, a thumb and two auto-repeat arrow
// buttons, reporting to its buddy window with WM_VSCROLL or WM_HSCROLL (2 and 3 page toward
// the start and the end; (offset << 16) | 4 for a thumb move and each arrow click). A range
// or a free track of 0 keeps the offset and the thumb at the start.
#pragma once

#include <memory>

#include "menu/skin_button.h"

class CSkinListBox;

class CSkinScrollBar : public SkinWnd {
 public:
  static constexpr unsigned kDelayTimer = 1;
  static constexpr unsigned kRepeatTimer = 2;
  static constexpr int kPageStart = 2;
  static constexpr int kPageEnd = 3;
  static constexpr int kThumb = 4;

  CSkinScrollBar();
  ~CSkinScrollBar() override;

  virtual int create(kov::platform::Window* parent, kov::platform::Window* buddy, bool vertical, int left, int top,
                     int right, int bottom, Picture track, Picture thumb, const char* endButton,
                     const char* startButton);
  virtual int destroy();

  void setRange(int minimum, int maximum, bool redraw);
  void getRange(int* minimum, int* maximum) const;
  int getPos() const { return _minimum + _offset; }
  int setPos(int position, bool redraw);
  void setLineStep(int n) { _lineStep = n; }
  void setPageStep(int n) { _pageStep = n; }
  int offset() const { return _offset; }
  // The thumb's coordinate along the bar.
  int thumbPosition() const { return _vertical ? _thumbY : _thumbX; }
  // The free track: client length - end length - thumb length - start length.
  int freeTrack() const;
  CSkinButton& endButton() { return *_endButton; }
  CSkinButton& startButton() { return *_startButton; }

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  int clientLength() const { return _vertical ? rect().height() : rect().width(); }
  int thumbLength() const { return _thumb ? (_vertical ? _thumb->height() : _thumb->width()) : 0; }
  void placeThumb(int along);
  int thumbFromPos() const;
  void report(int code);
  void pageStep();
  void passFocus();
  void placeButtons();

  kov::platform::Window* _buddy = nullptr;
  bool _vertical = true;
  Picture _track, _thumb, _surface;
  std::unique_ptr<CSkinButton> _endButton, _startButton;
  int _minimum = 0, _maximum = 0, _range = 0;
  int _lineStep = 1, _pageStep = 1;
  int _offset = 0;
  int _startLength = 0, _endLength = 0;
  int _thumbX = 0, _thumbY = 0;
  int _dragX = 0, _dragY = 0;
  bool _dragging = false;
  bool _paging = false;
  int _pagingDirection = 0;
  int _cursorX = 0, _cursorY = 0;
};

// A list moved by a vertical bar, as its owner does on the bar's WM_VSCROLL (code and thumb
// position of the first parameter): a page moves the first visible row by the list's
// visible rows, one row at a time with the bar following each step, never before the first
// row nor past the last full page; a thumb move makes its position the first visible row.
void scrollListByBar(CSkinListBox& list, CSkinScrollBar& bar, int code, int position);
// The bar's range fitted to the list (0 to rows - visible rows, at least 0) with its position
// at the list's first visible row.
void fitBarToList(const CSkinListBox& list, CSkinScrollBar& bar);
