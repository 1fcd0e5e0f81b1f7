// The content windows of the briefing frames and the reference screen: CRichTextView (a
// read-only rich-text document with a skinned scroll bar and clickable links), CPictureView
// (a picture the user zooms with the mouse buttons) and CVideoView (a movie through the
// movie player). Each takes the keyboard focus when clicked and tells its frame when it
// gains (message 1354 with 1) or loses it (1354 with 0).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "menu/avi_player_wnd.h"
#include "menu/rich_text.h"
#include "menu/skin_scroll_bar.h"
#include "menu/skin_wnd.h"

// One laid-out line of a document: characters [first, end), its top and height in
// document pixels, the baseline below its top.
struct RichTextLine {
  std::size_t first = 0, end = 0;
  int top = 0, height = 0, ascent = 0;
};

class CRichTextView : public SkinWnd {
 public:
  // The notify window's message for a link click: the record's code, a pointer to its
  // argument text (valid during the call).
  static constexpr unsigned kLinkClicked = 1348;
  static constexpr kov::platform::Rgb kBackground{94, 94, 104};

  CRichTextView(kov::platform::Window* frame, kov::platform::Window* notify, int left, int top, int right, int bottom,
                const char* documentFile, const char* headerText);
  ~CRichTextView() override;

  // 1 when the document was read; 0 when it cannot be opened or read (the view stays as it
  // was).
  int loadFile(const char* documentFile, const char* headerText);
  void setMargins(const kov::platform::Rect& margins);

  const RichTextDocument& document() const { return _document; }
  const std::vector<LinkRecord>& links() const { return _links; }
  CSkinScrollBar* scrollBar() const { return _scrollBar.get(); }
  int firstVisibleLine() const { return _firstLine; }
  int lineCount();
  int linesPerPageLessOne() const { return _linesPerPageLessOne; }
  // The formatting rectangle in client coordinates.
  kov::platform::Rect formatRect() const;
  // The top of a line in client coordinates with the present scrolling.
  int lineTop(int line);
  // The character index of a link character under the point; npos when none.
  std::size_t linkAtPoint(int x, int y);
  void scrollLines(int delta);
  void pageDown();
  void pageUp();

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  using FontKey = std::tuple<std::string, int, bool, bool>;
  std::shared_ptr<kov::platform::Font> fontFor(const RichCharFormat& format);
  // Lays the document out for the formatting rectangle's width (again only when it changed).
  void layout();
  void updateScrollRange();
  void syncScrollBar();
  void onSize();
  void onLeftButton(int x, int y);

  kov::platform::Window* _frame;
  kov::platform::Window* _notify;
  std::unique_ptr<CSkinScrollBar> _scrollBar;
  Picture _thumb, _track;
  kov::platform::WindowSystem::Cursor _linkCursor = kov::platform::WindowSystem::Cursor::Arrow;
  std::vector<LinkRecord> _links;
  kov::platform::Rect _margins{};
  int _linesPerPageLessOne = 0;
  int _firstLine = 0;
  RichTextDocument _document;
  bool _laidOut = false;
  int _layoutWidth = -1;
  std::vector<RichTextLine> _lines;
  std::vector<int> _charX;  // each character's left edge in its line
  std::map<FontKey, std::shared_ptr<kov::platform::Font>> _fonts;
};

class CPictureView : public SkinWnd {
 public:
  static constexpr float kMaxZoom = 16.0f;
  static constexpr float kMinZoom = 0.2f;

  CPictureView(kov::platform::Window* frame, kov::platform::Window* parent, int left, int top, int right, int bottom,
               const char* pictureFile);
  ~CPictureView() override;

  void getPictureSize(int* width, int* height) const;
  int setPicture(const char* pictureFile);
  float zoom() const { return _zoom; }
  bool zoomEnabled = false;

  // The view's picture at a size: black, the picture scaled by the zoom in the middle.
  void draw(kov::platform::Surface& target, int x, int y, int width, int height) const;
  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  kov::platform::Window* _frame;
  Picture _picture;
  float _zoom = 1.0f;
};

class CVideoView : public CAVIPlayerWnd, public PaintedWindow {
 public:
  CVideoView(kov::platform::Window* frame, kov::platform::Window* parent, int left, int top, int right, int bottom,
             const char* movieFile);
  ~CVideoView() override;

  // Queues the request (the movie player's answer: 0 when nothing could play).
  int play(const AVIPlayRequest& request);

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  kov::platform::Window* _frame;
  Picture _screen;  // the movie's pictures, the size of the view
};

// The focus messages all three views share: 1355 takes the focus, gaining and losing it
// tell the frame. True when the message was one of them.
bool handleViewFocus(kov::platform::Window& view, kov::platform::Window* frame, unsigned message);
