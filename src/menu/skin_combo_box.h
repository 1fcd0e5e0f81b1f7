// CSkinComboBox, the kit's drop-down choice: a read-only edit field, a button and a list
// that unfolds below the field (or above it near the parent's bottom) by moving and sizing
// the combo's own window; CSkinGridComboBox is the same over a CSkinGridList.
#pragma once

#include <memory>
#include <string>

#include "menu/skin_button.h"
#include "menu/skin_edit.h"
#include "menu/skin_list_box.h"

class CSkinComboBox : public SkinWnd {
 public:
  CSkinComboBox();
  ~CSkinComboBox() override;

  virtual int create(kov::platform::Window* parent, int x, int y, std::shared_ptr<kov::platform::Font> font,
                     Picture frame, Picture editBackground, const char* buttonBase, const std::string& rowImageFile,
                     int visibleRows, const std::string& selectedRowImageFile);
  virtual int destroy();

  int addItem(const char* text) { return _list->addItem(text); }
  void selectItem(int index);
  void setText(const std::string& text);
  int findText(const std::string& text) const;
  std::string text() const { return _edit->getText(); }
  bool dropped() const { return _dropped; }
  bool droppedUp() const { return _droppedUp; }

  CSkinListBox& list() { return *_list; }
  CSkinEdit& edit() { return *_edit; }
  CSkinButton& button() { return *_button; }

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 protected:
  explicit CSkinComboBox(std::unique_ptr<CSkinListBox> list, int extraListHeight);

 private:
  void drop();
  void fold();
  void onCommand(int code, kov::platform::WindowHandle from);
  int listWidth() const;
  int listHeight() const;
  int buttonHeight() const;
  int buttonWidth() const;

  std::unique_ptr<CSkinListBox> _list;
  std::unique_ptr<CSkinEdit> _edit;
  std::unique_ptr<CSkinButton> _button;
  int _extraListHeight = 0;
  Picture _frame;
  Picture _listBackground, _rowPicture, _selectedRowPicture;
  int _x = 0, _y = 0;
  bool _dropped = false;
  bool _droppedUp = false;
};

class CSkinGridComboBox : public CSkinComboBox {
 public:
  CSkinGridComboBox();
};
