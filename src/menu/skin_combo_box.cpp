/*
 * Builds a drop-down box out of three child windows: a read-only text field, a button and a list
 * that is hidden while folded. The children report through WM_COMMAND to onCommand(), which opens
 * the list, hands it focus and capture, and folds it again once a row is taken or the focus is
 * lost. Opening and folding resize the combo window itself and place the children anew inside it.
 * Both work from the position stored by create(), not from the current rectangle.
 */
#include "menu/skin_combo_box.h"

#include <algorithm>

namespace ws = kov::platform;

CSkinComboBox::CSkinComboBox() : CSkinComboBox(std::make_unique<CSkinListBox>(), 0) {}

CSkinComboBox::CSkinComboBox(std::unique_ptr<CSkinListBox> list, int extraListHeight)
    : _list(std::move(list)),
      _edit(std::make_unique<CSkinEdit>()),
      _button(std::make_unique<CSkinButton>()),
      _extraListHeight(extraListHeight) {}

// The window is destroyed here while the list, text field and button objects still exist; as
// members they are destructed after this body.
CSkinComboBox::~CSkinComboBox() { destroy(); }

CSkinGridComboBox::CSkinGridComboBox() : CSkinComboBox(std::make_unique<CSkinGridList>(), 1) {}

int CSkinComboBox::create(ws::Window* parent, int x, int y, std::shared_ptr<ws::Font> font, Picture frame,
                          Picture editBackground, const char* buttonBase, const std::string& rowImageFile,
                          int visibleRows, const std::string& selectedRowImageFile) {
  if (exists() || !editBackground) return 0;
  _x = x;
  _y = y;
  _frame = std::move(frame);
  // The window starts with no area, since its final size needs the button's width, known once the
  // button has loaded its pictures.
  if (!createChild(parent, {x, y, x, y}, 0, "KovSkinCombo")) return 0;
  const CSkinEdit::Origin origin{2, editBackground->height() - 2};
  const int editWidth = editBackground->width();
  const int editHeight = editBackground->height();
  _edit->create(this, 0, 0, editBackground, font, -1, nullptr, 1, &origin, nullptr);
  _edit->setEditable(false);
  _button->create(this, editWidth, 0, buttonBase);
  // Each list row is the font's character height plus 2 pixels.
  const int c = font ? font->lineHeight() : 12;
  const int rows = std::max(1, visibleRows);
  // The list is 2 pixels narrower than the folded box: a 100 pixel field and a 20 pixel button
  // give 118. drop() and fold() add the 2 back, which puts the button at 118 - 20 + 2 = 100, right
  // after the field.
  const int w = editWidth + buttonWidth() - 2;
  const Picture rowImage = loadPictureFile(rowImageFile);
  const Picture selectedImage = loadPictureFile(selectedRowImageFile);
  // With a line height of 14, 5 rows and 1 extra pixel the background is 16 * 5 + 1 = 81 high. The
  // row pictures are just the 14 pixels of the text.
  _listBackground = cropPicture(rowImage, w, (c + 2) * rows + _extraListHeight);
  _rowPicture = cropPicture(rowImage, w, c);
  _selectedRowPicture = cropPicture(selectedImage, w, c);
  // Without a background the list window is not created, and drop() then does nothing.
  if (_listBackground)
    _list->create(this, this, 1, buttonHeight(), rows, _listBackground, _rowPicture, _selectedRowPicture, font);
  _list->show(false);
  moveWindow({x, y, x + editWidth + buttonWidth(), y + editHeight});
  return 1;
}

int CSkinComboBox::destroy() {
  if (!exists()) return 0;
  Window::destroy();
  return 1;
}

int CSkinComboBox::listWidth() const { return _listBackground ? _listBackground->width() : 0; }
int CSkinComboBox::listHeight() const { return _listBackground ? _listBackground->height() : 0; }
int CSkinComboBox::buttonHeight() const {
  int w = 0, h = 0;
  _button->getSize(&w, &h);
  return h;
}
int CSkinComboBox::buttonWidth() const {
  int w = 0, h = 0;
  _button->getSize(&w, &h);
  return w;
}

void CSkinComboBox::selectItem(int index) {
  // Items are read as addresses of zero-terminated texts. An index that yields zero changes
  // nothing and sends no notification.
  const auto text = reinterpret_cast<const char*>(_list->getItem(index));
  if (!text) return;
  _list->setSelection(index);
  _edit->setText(text);
  notify(SkinNotify::kSelectionChanged, index);
}

// The comparison is exact, including case, and the first of several equal texts wins.
int CSkinComboBox::findText(const std::string& text) const {
  for (int i = 0; i < _list->getCount(); ++i) {
    const auto item = reinterpret_cast<const char*>(_list->getItem(i));
    if (item && text == item) return i;
  }
  return -1;
}

void CSkinComboBox::setText(const std::string& text) {
  _edit->setText(text);
  // A text that is not in the list is still shown and reported with index -1. The list's own
  // selection stays as it was.
  notify(SkinNotify::kSelectionChanged, findText(text));
}

void CSkinComboBox::drop() {
  ws::Window* host = parent();
  if (!host || !_listBackground) return;
  const int bottom = host->clientRect().bottom;
  const int lw = listWidth(), lh = listHeight(), bw = buttonWidth(), bh = buttonHeight();
  // The list opens upwards when it would reach or pass the parent's bottom edge. With _y 400,
  // button 20, list 81 and bottom 480, 501 >= 480 gives top 400 - 81 - 1 = 318; the field then
  // sits at 82 inside the window, which is 400 again, so it does not move on screen. Dropping
  // twice gives the same layout.
  _droppedUp = _y + bh + lh >= bottom;
  const int top = _droppedUp ? _y - lh - 1 : _y;
  moveWindow({_x, top, _x + lw + 2, top + lh + bh + 1});
  const ws::Rect editRect = _edit->rect();
  if (_droppedUp) {
    _list->moveWindow({1, 1, 1 + lw, 1 + lh});
    _edit->moveWindow({0, lh + 1, editRect.width(), lh + 1 + editRect.height()});
    _button->moveWindow({lw - bw + 2, lh + 1, lw + 2, lh + 1 + bh});
  } else {
    _edit->moveWindow({0, 0, editRect.width(), editRect.height()});
    _button->moveWindow({lw - bw + 2, 0, lw + 2, bh});
    _list->moveWindow({1, bh, 1 + lw, bh + lh});
  }
  _list->show(true);
  _dropped = true;
  ws::windowSystem().bringToTop(handle());
}

void CSkinComboBox::fold() {
  const int lw = listWidth(), lh = listHeight(), bw = buttonWidth(), bh = buttonHeight();
  moveWindow({_x, _y, _x + lw + 2, _y + bh});
  const ws::Rect editRect = _edit->rect();
  _edit->moveWindow({0, 0, editRect.width(), editRect.height()});
  _button->moveWindow({lw - bw + 2, 0, lw + 2, bh});
  _list->moveWindow({1, bh, 1 + lw, bh + lh});
  _list->show(false);
  _dropped = false;
  _droppedUp = false;
}

void CSkinComboBox::onCommand(int code, ws::WindowHandle from) {
  ws::WindowSystem& system = ws::windowSystem();
  const bool fromButton = from == _button->handle();
  const bool fromEdit = from == _edit->handle();
  const bool fromList = from == _list->handle();
  // Pressing the button opens the list, but focus and capture wait for the release because the
  // button holds the capture until then. Focus on the text field does both steps at once.
  if ((fromButton && code == SkinNotify::kPressed) || (fromEdit && code == SkinNotify::kFocusGained)) drop();
  if ((fromEdit && code == SkinNotify::kFocusGained) ||
      (fromButton && (code == SkinNotify::kReleased || code == SkinNotify::kClicked))) {
    if (_dropped) {
      _list->setFocus();
      system.setCapture(_list->handle());
      _list->setButtonDown(false);
    }
    return;
  }
  // After a fold _dropped is false, so a kFocusLost caused by hiding the list or moving the focus
  // ends here and does not fold again.
  if (!fromList || !_dropped) return;
  if (code == SkinNotify::kFocusLost) {
    // Losing the focus closes the list without taking over its selected row.
    fold();
    setFocus();
  } else if (code == SkinNotify::kEnter || code == SkinNotify::kTab) {
    const int selection = _list->getSelection();
    if (selection >= 0) {
      _edit->setText(reinterpret_cast<const char*>(_list->getItem(selection)));
      // Listeners hear of the choice while the list is still open and may still hold the capture;
      // the text field already shows the new text.
      notify(SkinNotify::kSelectionChanged, selection);
    }
    if (system.capture() == _list->handle()) system.releaseCapture();
    fold();
    system.bringToTop(handle());
    setFocus();
  }
}

void CSkinComboBox::paint(ws::Surface& target, int x, int y) {
  if (!_frame) return;
  const ws::Rect area{0, 0, std::min(_frame->width(), rect().width()), std::min(_frame->height(), rect().height())};
  copyPicture(target, x, y, *_frame, &area);
}

ws::LRESULT CSkinComboBox::windowProc(unsigned message, ws::WPARAM wParam, ws::LPARAM lParam) {
  switch (message) {
    case ws::WM_COMMAND: onCommand(ws::hiWord(wParam), static_cast<ws::WindowHandle>(lParam)); return 0;
    case ws::WM_DESTROY:
      // With the background gone listWidth() and listHeight() give 0 and drop() returns early,
      // until create() loads the pictures again.
      _listBackground.reset();
      _rowPicture.reset();
      _selectedRowPicture.reset();
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}
