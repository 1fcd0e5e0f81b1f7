/*
 * Builds a modal-looking frame with a list and two buttons and reports the picked file through a
 * callback. One static pointer owns the frame, and the frame owns the chooser, so a single chooser
 * exists at a time. The button and list messages end in choose or cancel, and both go through
 * finish, which hides the frame. Deletion waits for close, which open also calls first.
 */
#include "menu/picture_chooser.h"

#include <algorithm>
#include <cctype>

#include "menu/menu_utils.h"

namespace pf = kov::platform;

namespace {

constexpr int kWidth = 220, kHeight = 230;

std::unique_ptr<CSkinFrameWnd>& openFrame() {
  static std::unique_ptr<CSkinFrameWnd> frame;
  return frame;
}

}  // namespace

// A folder that cannot be opened gives an empty list, since the error code form of the iterator
// then starts at its end. The sort compares bytes, so "B.bmp" comes before "a.bmp".
std::vector<std::string> CPictureChooser::picturesOf(const std::filesystem::path& folder, Files files) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (files == Files::kAny || ext == ".bmp") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Until the last step the frame is held by a local pointer, so a failed step returns false and
// takes the half-built window with it.
bool CPictureChooser::open(pf::Window* parent, const std::filesystem::path& folder, Chosen chosen, Files files) {
  close();
  if (!parent) return false;
  auto frame = std::make_unique<CSkinFrameWnd>(parent, 60, 40, kWidth, kHeight, CSkinFrameWnd::kCloseButton);
  if (!frame->exists()) return false;
  auto chooser = std::make_unique<CPictureChooser>();
  chooser->_folder = folder;
  chooser->_names = picturesOf(folder, files);
  chooser->_chosen = std::move(chosen);
  const pf::Rect area = frame->contentRect();
  if (!chooser->createChild(frame.get(), area, 0, "KovPictureChooser")) return false;
  chooser->_background = makePicture(area.width(), area.height());
  if (chooser->_background) chooser->_background->fill(nullptr, 0);
  Picture listBack = loadMenuPicture("Bmp\\Misc\\ListBack.bmp");
  chooser->_list.create(chooser.get(), chooser.get(), 8, 6, 5, listBack, loadMenuPicture("Bmp\\Misc\\ListRow.bmp"),
                        loadMenuPicture("Bmp\\Misc\\ListSel.bmp"), createFittedFont(11, 400));
  for (const std::string& name : chooser->_names) chooser->_list.addItem(name.c_str());
  // With no files the selection is -1, which choose rejects, so Open then does nothing.
  chooser->_list.setSelection(chooser->_names.empty() ? -1 : 0);
  const int buttonsY = area.height() - 34;
  chooser->_open.create(chooser.get(), 8, buttonsY, "Bmp\\Misc\\bCnfrm");
  chooser->_cancel.create(chooser.get(), area.width() - 104, buttonsY, "Bmp\\Misc\\bCancl");
  // Ownership moves to the frame here; the chooser pointer is empty from this line on.
  frame->setContent(std::move(chooser));
  frame->setActive(true);
  openFrame() = std::move(frame);
  return true;
}

// A frame that was answered or is asked to close may still exist, but it no longer counts as open.
CPictureChooser* CPictureChooser::current() {
  const auto& frame = openFrame();
  return frame && frame->isVisible() && !frame->closeRequested() ? dynamic_cast<CPictureChooser*>(frame->content()) : nullptr;
}

void CPictureChooser::close() { openFrame().reset(); }

// The path and the callback are copied to locals first, because finish clears _chosen and the
// callback may open another chooser, which deletes this one.
void CPictureChooser::choose(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= _names.size()) return;
  const std::string path = (_folder / _names[static_cast<std::size_t>(index)]).string();
  Chosen chosen = _chosen;
  finish();
  if (chosen) chosen(path);
}

void CPictureChooser::cancel() { finish(); }

void CPictureChooser::finish() {
  // Dropping the callback keeps a second message from delivering another answer while the hidden
  // frame waits for deletion.
  _chosen = nullptr;
  // The frame is deleted later: this runs inside one of its children's messages.
  if (auto& frame = openFrame(); frame && frame->content() == this) frame->show(false);
}

void CPictureChooser::paint(pf::Surface& target, int x, int y) {
  if (_background) copyPicture(target, x, y, *_background);
}

pf::LRESULT CPictureChooser::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (message == pf::WM_COMMAND) {
    const int code = pf::hiWord(static_cast<std::uintptr_t>(wParam));
    const auto from = static_cast<pf::WindowHandle>(lParam);
    if (from == _open.handle() && code == SkinNotify::kClicked) choose(_list.getSelection());
    else if (from == _cancel.handle() && code == SkinNotify::kClicked) cancel();
    else if (from == _list.handle() && code == SkinNotify::kEnter) choose(_list.getSelection());
    return 0;
  }
  return SkinWnd::windowProc(message, wParam, lParam);
}
