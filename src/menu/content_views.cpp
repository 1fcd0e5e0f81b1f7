/*
 * Implements three child windows that show a rich text document, a zoomable picture and a movie.
 * Each window procedure offers a message to handleViewFocus first, then to its own switch, and
 * passes the rest to its base class; drawing is done in paint, which copies a finished picture
 * onto the target. In the text view, layout() turns the document into _lines and _charX, and
 * scrolling, hit testing and painting read the same two tables. Code that changes the document
 * must clear _laidOut before anything measures again, because the cached layout is otherwise
 * checked only against the width.
 */
#include "menu/content_views.h"

#include <algorithm>

#include "menu/menu_utils.h"
#include "platform/display.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace pf = kov::platform;

namespace {

constexpr unsigned kActivateFrame = SkinMessage::kActivateFrame;
constexpr int kTextInset = 10;
// The height a missing last line is taken to have when the point lies below it.
constexpr int kLastLineHeight = 20;
// Hit width of the last character in a line, which has no right neighbour in _charX to end it.
constexpr int kLastCharacterWidth = 5;
constexpr int kIgnoredWidth = 10000;

std::uint32_t pack(pf::Rgb c) { return pf::packColor(menuPixelFormat(), c.r, c.g, c.b); }

// Nearest-neighbour copy of the whole source onto (dx, dy, dw x dh), clipped to the target.
void stretchInto(pf::Surface& target, int dx, int dy, int dw, int dh, const pf::Surface& source) {
  // dw and dh are divisors below, so an empty or negative size has to return here.
  if (dw <= 0 || dh <= 0) return;
  const int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
  // The sums are made in 64 bits so that a large offset plus a large size cannot overflow before
  // the target's edge cuts it down.
  const int x1 = std::min<long long>(static_cast<long long>(dx) + dw, target.width());
  const int y1 = std::min<long long>(static_cast<long long>(dy) + dh, target.height());
  for (int y = y0; y < y1; ++y) {
    // y - dy runs from 0 to dh - 1, so the source row stays inside the source. With 100 source
    // rows drawn 200 high, row 50 reads 50 * 100 / 200 = 25.
    const int sy = static_cast<int>(static_cast<long long>(y - dy) * source.height() / dh);
    for (int x = x0; x < x1; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x - dx) * source.width() / dw);
      target.setPixel(x, y, source.pixel(sx, sy));
    }
  }
}

}  // namespace

bool handleViewFocus(pf::Window& view, pf::Window* frame, unsigned message) {
  switch (message) {
    case SkinMessage::kTakeFocus:
      // A view that already holds the focus does not ask for it again; the message counts as
      // handled either way.
      if (pf::windowSystem().focus() != view.handle()) view.setFocus();
      return true;
    case pf::WM_SETFOCUS:
      if (frame && frame->exists()) frame->sendMessage(kActivateFrame, 1);
      return true;
    case pf::WM_KILLFOCUS:
      if (frame && frame->exists()) frame->sendMessage(kActivateFrame, 0);
      return true;
    default: return false;
  }
}

// ---- rich text ---------------------------------------------------------------------------

CRichTextView::CRichTextView(pf::Window* frame, pf::Window* notify, int left, int top, int right, int bottom,
                             const char* documentFile, const char* headerText)
    : _frame(frame), _notify(notify) {
  // Without a window the constructor stops here, leaving no scroll bar, pictures or document,
  // which is why other methods test these pointers.
  if (!createChild(frame, {left, top, right, bottom}, 0, "KovRichText")) return;
  // The pictures come before the document because formatRect() takes the track's width off the
  // text width, and loading the document lays it out at once.
  _thumb = loadMenuPicture("Bmp\\FrameWnd\\Slider.bmp");
  _track = loadMenuPicture("Bmp\\FrameWnd\\Scroll.bmp");
  if (fileExists(menuPath("Cur\\Point.cur"))) _linkCursor = pf::WindowSystem::Cursor::File;
  // The bar needs both pictures. Without it the view still scrolls by keyboard, since the position
  // is kept in _firstLine and not in the bar.
  if (_thumb && _track) {
    _scrollBar = std::make_unique<CSkinScrollBar>();
    const pf::Rect c = clientRect();
    _scrollBar->create(this, this, true, c.width() - _track->width(), 0, c.width(), c.height(), _track, _thumb,
                       "Bmp\\FrameWnd\\SlUpB", "Bmp\\FrameWnd\\SlDownB");
  }
  if (documentFile) loadFile(documentFile, headerText);
  setFocus();
}

CRichTextView::~CRichTextView() {
  _links.clear();
  // The scroll bar was given this window and both pictures, so it is taken down before any of
  // them.
  if (_scrollBar) _scrollBar->destroy();
  _scrollBar.reset();
  _thumb.reset();
  _track.reset();
  selectEnglishKeyboard();
  if (exists()) Window::destroy();
}

int CRichTextView::loadFile(const char* documentFile, const char* headerText) {
  if (!documentFile) return 0;
  const std::string path = pf::resolvePath(documentFile);
  // A file that cannot be read leaves the view as it was.
  const std::optional<std::string> bytes = pf::readFileText(path);
  if (!bytes) return 0;
  _document.parse(*bytes);
  if (headerText) {
    // The 8 is the length of the marker <header>. One occurrence is replaced, and a null
    // headerText leaves the marker in the text.
    const std::size_t at = _document.findWholeWord(U"<header>");
    if (at != std::u32string::npos) _document.replace(at, 8, headerText);
  }
  // The new text may break differently at the same width, so the flag must be cleared before
  // updateScrollRange() asks for the layout. The old first line could lie past the end of a
  // shorter document, so it goes back to 0.
  _laidOut = false;
  _firstLine = 0;
  updateScrollRange();
  syncScrollBar();
  // When no link table can be loaded the list becomes empty, so links of the previous document do
  // not stay active.
  _links = loadLinkTable(path).value_or(std::vector<LinkRecord>{});
  setFocus();
  return 1;
}

void CRichTextView::setMargins(const pf::Rect& margins) {
  _margins = margins;
  _laidOut = false;
  // The bottom margin changes how many lines fit on a page even when the text width stays the
  // same.
  updateScrollRange();
}

pf::Rect CRichTextView::formatRect() const {
  const pf::Rect c = clientRect();
  // The track's width is held back from the text. A client 400 wide with a 16 pixel track and no
  // margins gives left 10 and right 400 - 10 - 16 = 374.
  const int track = _track ? _track->width() : 0;
  return {c.left + _margins.left + kTextInset, c.top + _margins.top, c.right - kTextInset - track - _margins.right,
          c.bottom - _margins.bottom};
}

std::shared_ptr<pf::Font> CRichTextView::fontFor(const RichCharFormat& format) {
  // Half points at 96 pixels an inch.
  const int pixels = std::max(1, format.size * 2 / 3);
  // Fonts are kept for the life of the view under face, pixel size, bold and italic. Whatever
  // create() returns is stored, null included, so a failed font is not tried again.
  FontKey key{_document.face(format.font), pixels, format.bold, format.italic};
  auto it = _fonts.find(key);
  if (it == _fonts.end())
    it = _fonts.emplace(key, pf::Font::create(std::get<0>(key), -pixels, format.bold ? 700 : 400, format.italic)).first;
  return it->second;
}

void CRichTextView::layout() {
  const int width = std::max(1, formatRect().width());
  // The tables are reused while the width is the same and nobody has cleared the flag, so callers
  // may ask for the layout freely.
  if (_laidOut && width == _layoutWidth) return;
  _laidOut = true;
  _layoutWidth = width;
  _lines.clear();
  const std::u32string& text = _document.text();
  // Both tables are indexed by the character's place in the whole document, not in its line; line
  // breaks keep the value 0.
  _charX.assign(text.size(), 0);
  std::vector<int> advance(text.size(), 0);
  int top = 0;
  // A line is as high as its tallest font; an empty one takes the font of its break.
  const auto closeLine = [&](std::size_t first, std::size_t end) {
    RichTextLine line{first, end, top, 0, 0};
    const auto measure = [&](std::size_t i) {
      if (const std::shared_ptr<pf::Font> font = fontFor(_document.formatAt(i))) {
        line.height = std::max(line.height, font->lineHeight());
        line.ascent = std::max(line.ascent, font->ascent());
      }
    };
    for (std::size_t i = first; i < end; ++i) measure(i);
    if (first == end) measure(first);
    // With no usable font the line still gets a height, so that later lines do not land on top of
    // it.
    if (line.height == 0) line.height = 16, line.ascent = 13;
    int x = 0;
    for (std::size_t i = first; i < end; ++i) {
      _charX[i] = x;
      x += advance[i];
    }
    _lines.push_back(line);
    top += line.height;
  };
  std::size_t start = 0;
  // The test includes text.size() so that an empty document gets one empty line and a text ending
  // in a break gets an empty last line. After a layout _lines therefore holds at least one entry.
  while (start <= text.size()) {
    std::size_t stop = text.find(RichTextDocument::kLineBreak, start);
    if (stop == std::u32string::npos) stop = text.size();
    for (std::size_t i = start; i < stop; ++i) {
      const std::shared_ptr<pf::Font> font = fontFor(_document.formatAt(i));
      advance[i] = font ? font->glyph(text[i]).advance : 8;
    }
    // Greedy lines broken after the last blank that fits.
    std::size_t lineStart = start;
    while (true) {
      int x = 0;
      std::size_t i = lineStart, blank = std::u32string::npos;
      // The first character of a line is taken even when it is wider than the view; without that a
      // very narrow view would never advance.
      while (i < stop && (x + advance[i] <= width || i == lineStart)) {
        if (text[i] == U' ') blank = i;
        x += advance[i++];
      }
      // The rest of the paragraph fits. An empty paragraph also arrives here at once and closes a
      // line with no characters.
      if (i >= stop) {
        closeLine(lineStart, stop);
        break;
      }
      // The blank stays at the end of its line. With ten characters fitting and "abcdefgh ijkl",
      // the blank at index 8 gives end 9, so the next line starts at "i". A word with no blank
      // before the limit is cut where it stops fitting.
      const std::size_t end = blank != std::u32string::npos ? blank + 1 : i;
      closeLine(lineStart, end);
      lineStart = end;
    }
    if (stop >= text.size()) break;
    // Steps over the break character, which belongs to no line.
    start = stop + 1;
  }
}

int CRichTextView::lineCount() {
  layout();
  return static_cast<int>(_lines.size());
}

int CRichTextView::lineTop(int line) {
  layout();
  if (_lines.empty()) return formatRect().top;
  const int n = static_cast<int>(_lines.size());
  const int first = std::clamp(_firstLine, 0, n - 1);
  // A line number out of range is answered with the first or last line, so callers that walk the
  // lines must check the bounds themselves.
  const int at = std::clamp(line, 0, n - 1);
  return formatRect().top + _lines[static_cast<std::size_t>(at)].top - _lines[static_cast<std::size_t>(first)].top;
}

void CRichTextView::updateScrollRange() {
  layout();
  const int n = static_cast<int>(_lines.size());
  int count = 0;
  const int bottom = formatRect().bottom;
  for (int i = n - 1; i >= 0; --i) {
    if (_lines.back().top - _lines[static_cast<std::size_t>(i)].top >= bottom) break;
    ++count;
  }
  _linesPerPageLessOne = count - 1;
  if (_scrollBar) _scrollBar->setRange(0, std::max(n - _linesPerPageLessOne + 2, 0), true);
}

void CRichTextView::syncScrollBar() {
  if (_scrollBar) _scrollBar->setPos(_firstLine, true);
}

void CRichTextView::scrollLines(int delta) {
  const int n = lineCount();
  // The clamp accepts any delta and lets the last line go up to the top of the view, but no
  // further. Callers that want to stop earlier test the position first.
  _firstLine = std::clamp(_firstLine + delta, 0, std::max(n - 1, 0));
  syncScrollBar();
}

void CRichTextView::pageDown() {
  const int n = lineCount();
  if (n == 0) return;
  const int bottom = formatRect().bottom;
  int visible = 0;
  // The visible lines are counted before anything moves, because each scroll changes what
  // lineTop() returns. A line with less than about 4 pixels showing does not count.
  for (int i = _firstLine; i < n && lineTop(i) < bottom - 4; ++i) ++visible;
  for (int k = 0; k < visible; ++k) {
    if (lineTop(n - 1) <= bottom - 20) break;
    scrollLines(1);
  }
}

void CRichTextView::pageUp() {
  if (lineCount() == 0) return;
  const int reach = formatRect().bottom - 4;
  const int firstTop = _lines[static_cast<std::size_t>(_firstLine)].top;
  int target = _firstLine;
  while (target > 0 && firstTop - _lines[static_cast<std::size_t>(target - 1)].top < reach) --target;
  while (_firstLine > target) scrollLines(-1);
}

std::size_t CRichTextView::linkAtPoint(int x, int y) {
  const int n = lineCount();
  const pf::Rect format = formatRect();
  const int height = clientRect().height();
  for (int i = _firstLine; i < n; ++i) {
    const int top = lineTop(i);
    if (top >= height) break;
    const int next = i + 1 < n ? lineTop(i + 1) : top + kLastLineHeight;
    // A point exactly on the edge between two lines belongs to the upper one.
    if (!(top < y && next >= y)) continue;
    const RichTextLine& line = _lines[static_cast<std::size_t>(i)];
    for (std::size_t c = line.first; c < line.end; ++c) {
      const int left = format.left + _charX[c];
      const int right = c + 1 < line.end ? format.left + _charX[c + 1] : left + kLastCharacterWidth;
      if (right - left >= kIgnoredWidth) continue;
      // Both edges count, so a point on a shared edge goes to the left character. The first
      // character hit decides: if it is no link, the search ends.
      if (left <= x && right >= x) return _document.formatAt(c).isLink() ? c : std::u32string::npos;
    }
    return std::u32string::npos;
  }
  return std::u32string::npos;
}

void CRichTextView::onLeftButton(int x, int y) {
  setFocus();
  const std::size_t at = linkAtPoint(x, y);
  if (at == std::u32string::npos) return;
  // The clicked character is widened to its whole link run, whose UTF-8 text is the key into the
  // link table.
  const auto [first, last] = _document.linkRun(at);
  const std::string text = _document.utf8(first, last - first);
  if (!_notify || !_notify->exists() || _links.empty()) return;
  // The message carries a pointer into a record of _links, so a receiver that loads another
  // document into this view must copy the argument first.
  if (const LinkRecord* record = findLink(_links, text))
    _notify->sendMessage(kLinkClicked, static_cast<pf::WPARAM>(static_cast<std::uint32_t>(record->code)),
                         reinterpret_cast<pf::LPARAM>(record->argument.c_str()));
}

void CRichTextView::onSize() {
  // The tests let a size message pass that arrives while there is no bar to move.
  if (_scrollBar && _scrollBar->exists() && _track) {
    const pf::Rect c = clientRect();
    _scrollBar->moveWindow({c.width() - _track->width(), 0, c.width(), c.height()});
  }
  // A new width breaks the lines anew, and a new height changes the page size.
  updateScrollRange();
}

void CRichTextView::paint(pf::Surface& target, int x, int y) {
  const pf::Rect c = clientRect();
  Picture off = makePicture(c.width(), c.height());
  if (!off) return;
  off->fill(nullptr, pack(kBackground));
  layout();
  const pf::Rect format = formatRect();
  pf::DeviceContext dc(*off);
  // The clip keeps a partly visible line at the bottom out of the margin.
  dc.setClip(format);
  dc.setBkMode(pf::BackgroundMode::Transparent);
  // Baseline alignment lets runs of different font sizes on one line stand on the same baseline.
  dc.setTextAlign(pf::TA_LEFT | pf::TA_BASELINE);
  for (int i = _firstLine; i < static_cast<int>(_lines.size()); ++i) {
    const int top = lineTop(i);
    if (top >= format.bottom) break;
    const RichTextLine& line = _lines[static_cast<std::size_t>(i)];
    const int baseline = top + line.ascent;
    // Neighbouring characters of equal format are drawn in one call, starting at the _charX
    // position that the hit test also uses.
    for (std::size_t run = line.first; run < line.end;) {
      const RichCharFormat& f = _document.formatAt(run);
      std::size_t end = run + 1;
      while (end < line.end && _document.formatAt(end) == f) ++end;
      const std::string piece = _document.utf8(run, end - run);
      dc.selectFont(fontFor(f));
      dc.setTextColor(f.colour);
      const int left = format.left + _charX[run];
      dc.textOut(left, baseline, piece);
      if (f.underline) {
        // The underline reaches to the start of the next run; the last run of a line has none, so
        // its text is measured.
        const int right = end < line.end ? format.left + _charX[end] : left + dc.textExtent(piece).cx;
        dc.fillRect({left, baseline + 1, right, baseline + 2}, f.colour);
      }
      run = end;
    }
  }
  copyPicture(target, x, y, *off);
}

pf::LRESULT CRichTextView::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (handleViewFocus(*this, _frame, message)) return 0;
  switch (message) {
    case pf::WM_SIZE: onSize(); return 0;
    // Only the scroll range is refreshed here; the picture itself is made in paint().
    case pf::WM_PAINT: updateScrollRange(); return 0;
    case pf::WM_VSCROLL: {
      const int code = pf::loWord(wParam);
      if (code == CSkinScrollBar::kPageStart)
        pageUp();
      else if (code == CSkinScrollBar::kPageEnd)
        pageDown();
      else if (code == CSkinScrollBar::kThumb)
        scrollLines(pf::hiWord(wParam) - _firstLine);
      return 0;
    }
    case pf::WM_KEYDOWN:
      switch (wParam) {
        case pf::kVkNext: pageDown(); break;
        case pf::kVkPrior: pageUp(); break;
        case pf::kVkUp: scrollLines(-1); break;
        case pf::kVkDown:
          // Stops at the same 20 pixel limit as pageDown(). The Up key needs no test because
          // scrollLines() stops at 0.
          if (lineCount() > 0 && lineTop(lineCount() - 1) > formatRect().bottom - 20) scrollLines(1);
          break;
        default: break;
      }
      return 0;
    case pf::WM_CHAR: return 0;
    case pf::WM_MOUSEMOVE:
      pf::windowSystem().setCursor(linkAtPoint(mouseX(lParam), mouseY(lParam)) != std::u32string::npos
                                       ? _linkCursor
                                       : pf::WindowSystem::Cursor::Arrow);
      return 0;
    // Answering 1 keeps the default handling from replacing the cursor chosen on mouse movement.
    case pf::WM_SETCURSOR: return 1;
    case pf::WM_LBUTTONDOWN: onLeftButton(mouseX(lParam), mouseY(lParam)); return 0;
    case pf::WM_RBUTTONDOWN:
    case pf::WM_LBUTTONDBLCLK: setFocus(); return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}

// ---- picture -----------------------------------------------------------------------------

CPictureView::CPictureView(pf::Window* frame, pf::Window* parent, int left, int top, int right, int bottom,
                           const char* pictureFile)
    : _frame(frame) {
  if (!createChild(parent, {left, top, right, bottom}, 0, "KovPictureView")) return;
  if (pictureFile) _picture = loadPictureFile(pf::resolvePath(pictureFile));
  setFocus();
}

CPictureView::~CPictureView() {
  if (exists()) Window::destroy();
}

void CPictureView::getPictureSize(int* width, int* height) const {
  // This is the unscaled size, 0 without a picture. Either pointer may be null.
  if (width) *width = _picture ? _picture->width() : 0;
  if (height) *height = _picture ? _picture->height() : 0;
}

int CPictureView::setPicture(const char* pictureFile) {
  _zoom = 1.0f;
  _picture = pictureFile ? loadPictureFile(pf::resolvePath(pictureFile)) : nullptr;
  setFocus();
  // The answer is 1 even when no picture could be loaded; the view then draws black.
  return 1;
}

void CPictureView::draw(pf::Surface& target, int x, int y, int width, int height) const {
  Picture off = makePicture(width, height);
  if (!off) return;
  off->fill(nullptr, 0);
  if (_picture) {
    const int w = static_cast<int>(static_cast<float>(_picture->width()) * _zoom);
    const int h = static_cast<int>(static_cast<float>(_picture->height()) * _zoom);
    // A picture larger than the view gets a negative offset and is cut evenly: 300 pixels in a
    // width of 200 start at -50.
    stretchInto(*off, (width - w) / 2, (height - h) / 2, w, h, *_picture);
  }
  copyPicture(target, x, y, *off);
}

void CPictureView::paint(pf::Surface& target, int x, int y) {
  draw(target, x, y, clientRect().width(), clientRect().height());
}

pf::LRESULT CPictureView::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (handleViewFocus(*this, _frame, message)) return 0;
  switch (message) {
    case pf::WM_LBUTTONDOWN:
      setFocus();
      // Doubles up to 2, then adds 2: 0.5, 1, 2, 4, 6 and so on to 16.
      if (zoomEnabled && _zoom < kMaxZoom) _zoom = _zoom <= 1.0f ? _zoom * 2.0f : _zoom + 2.0f;
      return 0;
    case pf::WM_RBUTTONDOWN:
      setFocus();
      // Takes the same steps back. The limit is tested before the step, so 0.25 still halves to
      // 0.125, where it stops.
      if (zoomEnabled && _zoom > kMinZoom) _zoom = _zoom <= 2.0f ? _zoom / 2.0f : _zoom - 2.0f;
      return 0;
    default: return SkinWnd::windowProc(message, wParam, lParam);
  }
}

// ---- video -------------------------------------------------------------------------------

CVideoView::CVideoView(pf::Window* frame, pf::Window* parent, int left, int top, int right, int bottom,
                       const char* movieFile)
    : CAVIPlayerWnd(parent, 0, left, top, right, bottom), _frame(frame) {
  // The menu keeps its pointer over a movie in a view.
  if (pf::Display* display = pf::activeDisplay()) display->showCursor(true);
  _screen = makePicture(std::max(1, right - left), std::max(1, bottom - top));
  if (_screen) _screen->fill(nullptr, 0);
  MovieScreen screen;
  // The player gets a plain pointer while the view keeps the picture, so whenever _screen is
  // replaced setScreen() must be called again. It is set before play() so that the first movie has
  // somewhere to draw.
  screen.back = _screen.get();
  screen.ownArea = true;
  setScreen(std::move(screen));
  if (movieFile) {
    AVIPlayRequest request;
    request.file = movieFile;
    play(request);
  }
}

CVideoView::~CVideoView() = default;

int CVideoView::play(const AVIPlayRequest& request) {
  pf::WindowSystem& ws = pf::windowSystem();
  // The wait cursor stands while the request is queued, and the earlier cursor returns whatever
  // the result.
  const pf::WindowSystem::Cursor cursor = ws.cursor();
  ws.setCursor(pf::WindowSystem::Cursor::Wait);
  setFocus();
  const int result = addToQueue(request);
  ws.setCursor(cursor);
  return result;
}

void CVideoView::paint(pf::Surface& target, int x, int y) {
  if (_screen) copyPicture(target, x, y, *_screen);
}

pf::LRESULT CVideoView::windowProc(unsigned message, pf::WPARAM wParam, pf::LPARAM lParam) {
  if (handleViewFocus(*this, _frame, message)) return 0;
  switch (message) {
    case pf::WM_LBUTTONDOWN:
      setFocus();
      resume();
      return 0;
    case pf::WM_RBUTTONDOWN:
      setFocus();
      pause();
      return 0;
    // Keys end here and do not reach the player's own window procedure.
    case pf::WM_KEYDOWN:
    case pf::WM_CHAR: return 0;
    case pf::WM_SIZE: {
      const pf::Rect c = clientRect();
      // The picture is rebuilt only for a new size, since a rebuild blanks what the movie last
      // drew.
      if (!_screen || _screen->width() != c.width() || _screen->height() != c.height()) {
        _screen = makePicture(std::max(1, c.width()), std::max(1, c.height()));
        if (_screen) _screen->fill(nullptr, 0);
        MovieScreen screen;
        screen.back = _screen.get();
        screen.ownArea = true;
        setScreen(std::move(screen));
      }
      return 0;
    }
    default: return CAVIPlayerWnd::windowProc(message, wParam, lParam);
  }
}
