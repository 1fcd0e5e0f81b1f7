/*
 * Plays a queue of movies one after another inside a child window. addToQueue starts the head
 * request through playNext and openHead; onIdle, which has to be called regularly, then decodes
 * pictures against the clock, draws them on the surface given by setScreen and feeds the sound.
 * The end of a play is posted to the window itself, and onPlayNotify repeats the movie or lets
 * finishHead answer the requester and start the next. Each play has its own number, so a late
 * notice cannot end a newer one. setScreen belongs before the first request, because opening a
 * movie reads its surface and sound settings.
 */
#include "menu/avi_player_wnd.h"

#include <filesystem>
#include <system_error>

#include "platform/display.h"
#include "platform/movie.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/sdl_audio.h"
#include "platform/time.h"
#include "platform/trace.h"
using kov::platform::LPARAM;
using kov::platform::LRESULT;
using kov::platform::WPARAM;

namespace {

// The end notice of a play that could not go on (a damaged file).
constexpr WPARAM kPlayFailed = 8;
// A play that falls behind its clock catches up by this many pictures per pass at most.
constexpr int kMaxPicturesPerPass = 5;
constexpr float kSoundVolume = 0.8f;

void showCursor(bool show) {
  if (kov::platform::Display* display = kov::platform::activeDisplay()) display->showCursor(show);
}

}  // namespace

// Without a movie reader the window is still created, but playNext then drops each request. The
// pointer hidden here is shown again by the destructor.
CAVIPlayerWnd::CAVIPlayerWnd(kov::platform::Window* parent, int notifyId, int left, int top, int right, int bottom)
    : _notifyId(notifyId) {
  _device = kov::platform::moviesSupported();
  if (!_device) kov::platform::traceMessage("CAVIPlayerWnd: no AVI movie reader; movies are skipped");
  create(kClassName, "", kov::platform::WS_CHILD | kov::platform::WS_VISIBLE, {left, top, right, bottom}, parent,
         notifyId);
  // The pointer has nothing to point at over a movie.
  showCursor(false);
}

CAVIPlayerWnd::~CAVIPlayerWnd() {
  closeMovie();
  showCursor(true);
  destroy();
}

void CAVIPlayerWnd::setScreen(MovieScreen screen) {
  _screen = std::move(screen);
  // The output is opened once and kept across calls. It may still be null afterwards, in which
  // case movies play silent.
  if (_screen.sound && !_audio) _audio = kov::platform::SdlAudioOutput::open();
  if (!_screen.sound) _audio.reset();
}

// Returns 1 when the request waits behind others or a movie started, 0 when nothing could be
// played. The play count restarts at 0 in case the caller reuses a request.
int CAVIPlayerWnd::addToQueue(const AVIPlayRequest& request) {
  AVIPlayRequest copy = request;
  copy.plays = 0;
  const bool wasEmpty = _queue.empty();
  _queue.push_back(std::move(copy));
  return wasEmpty ? playNext() : 1;
}

int CAVIPlayerWnd::playNext() {
  while (!_queue.empty()) {
    closeMovie();
    if (_device && openHead()) return 1;
    // A movie that cannot play is dropped; the requests behind it still get their turn.
    _queue.pop_front();
  }
  closeMovie();
  return 0;
}

// Opens the request at the front, which must exist. On failure no movie is left open and the
// caller decides what happens to the request.
bool CAVIPlayerWnd::openHead() {
  const AVIPlayRequest& request = _queue.front();
  const std::string path = kov::platform::resolvePath(request.file);
  std::string reason;
  _movie = kov::platform::MovieFile::open(path, kov::platform::MovieOptions{_audio != nullptr}, &reason);
  if (!_movie) {
    std::error_code ec;
    // A movie the world does not have is no news; one that is there but unreadable is.
    if (std::filesystem::exists(path, ec)) kov::platform::reportFileProblem(path, reason);
    kov::platform::traceFormat("CAVIPlayerWnd: %s: %s", request.file.c_str(), reason.c_str());
    return false;
  }
  int width = request.width, height = request.height;
  // One missing dimension discards the other as well, so the movie's own size is used whole.
  if (width == AVIPlayRequest::kDefault || height == AVIPlayRequest::kDefault) {
    width = _movie->width();
    height = _movie->height();
  }
  int x = request.x, y = request.y;
  if (x == AVIPlayRequest::kDefault || y == AVIPlayRequest::kDefault) {
    // A 320 x 240 movie in an 800 x 600 window lands at 240, 180; one larger than the window gets
    // a negative corner.
    x = (clientRect().width() - width) / 2;
    y = (clientRect().height() - height) / 2;
  }
  const kov::platform::PixelFormat format = _screen.back ? _screen.back->format() : kov::platform::PixelFormat::RGB565;
  if (!_movie->setOutput(width, height, format)) {
    kov::platform::traceFormat("CAVIPlayerWnd: %s: a placement of %d x %d cannot be shown", request.file.c_str(), width,
                               height);
    _movie.reset();
    return false;
  }
  _destination = {x, y, x + width, y + height};
  // The window's own background is black.
  if (_screen.back) {
    // A surface of the window's own starts at 0, 0; on a shared one the window's place within it
    // counts. The area is then cut to the surface before filling.
    const kov::platform::Rect area = _screen.ownArea ? clientRect() : rect();
    const kov::platform::Rect inside{std::max(area.left, 0), std::max(area.top, 0),
                                     std::min(area.right, _screen.back->width()),
                                     std::min(area.bottom, _screen.back->height())};
    if (!inside.empty()) _screen.back->fill(&inside, 0);
  }
  // A new number makes notices of earlier plays stale.
  ++_play;
  _playing = true;
  _paused = false;
  _framesThisPlay = 0;
  _startedAt = kov::platform::monotonicMicroseconds();
  return true;
}

void CAVIPlayerWnd::closeMovie() {
  if (_audio) _audio->stopAll();
  _movie.reset();
  _playing = false;
  _paused = false;
}

// Drops all requests without posting their answers. An end notice still under way finds the queue
// empty or a newer play number and is ignored.
int CAVIPlayerWnd::stopAll() {
  if (_queue.empty()) return 0;
  _queue.clear();
  closeMovie();
  return 1;
}

// Ends the current play as if it had run out, so a request with repeats left starts over and one
// that is done gets its answer.
int CAVIPlayerWnd::stopCurrent() {
  if (_queue.empty()) return 0;
  // A play already ended has its notice on the way.
  if (_playing) {
    _playing = false;
    _paused = false;
    postMessage(kPlayNotify, kPlaySuccessful, static_cast<LPARAM>(_play));
  }
  return 1;
}

int CAVIPlayerWnd::pause() {
  if (_queue.empty() || !_movie) return 0;
  if (!_paused) {
    _paused = true;
    _pausedAt = kov::platform::monotonicMicroseconds();
    // Sound already handed to the output would otherwise play on during the pause.
    if (_audio) _audio->stopAll();
  }
  return 1;
}

int CAVIPlayerWnd::resume() {
  if (_queue.empty() || !_movie) return 0;
  if (_paused) {
    _paused = false;
    // Moving the start by the length of the pause keeps the clock continuous: started at 1 s,
    // paused at 3 s and resumed at 5 s, the start becomes 3 s and the played time is still 2 s.
    _startedAt += kov::platform::monotonicMicroseconds() - _pausedAt;
  }
  return 1;
}

std::uint64_t CAVIPlayerWnd::playedMicroseconds() const {
  const std::uint64_t now = _paused ? _pausedAt : kov::platform::monotonicMicroseconds();
  // The times are unsigned, so a start later than now must give 0 and not a huge number.
  return now > _startedAt ? now - _startedAt : 0;
}

void CAVIPlayerWnd::onIdle() {
  if (_movie && _playing && !_paused) {
    long due = _framesThisPlay + 1;
    // The extra one makes the first picture due at time 0. At 15 pictures per second, 16 are due
    // after one second; if 10 are decoded, this pass takes 5 and the next one the last. Without
    // pacing, each pass decodes one.
    if (_screen.paced) due = static_cast<long>(playedMicroseconds() * _movie->framesPerSecond() / 1e6) + 1;
    bool newPicture = false;
    for (int n = 0; n < kMaxPicturesPerPass && _playing && _framesThisPlay < due; ++n) {
      switch (_movie->nextFrame()) {
        case kov::platform::MovieStep::Frame:
          ++_framesThisPlay;
          ++_framesDecoded;
          newPicture = true;
          break;
        case kov::platform::MovieStep::End: endPlay(); break;
        case kov::platform::MovieStep::Error:
          kov::platform::reportFileProblem(kov::platform::resolvePath(_queue.front().file),
                                           "damaged movie, played up to picture " + std::to_string(_framesThisPlay));
          _playing = false;
          postMessage(kPlayNotify, kPlayFailed, static_cast<LPARAM>(_play));
          break;
      }
    }
    // After catching up, only the newest picture is drawn; those before it are decoded and
    // skipped.
    if (newPicture) drawPicture();
    playSound();
  }
  // Shown every pass while a movie is open, so a window waits for its display's refresh.
  if (_movie && _screen.present) _screen.present();
}

void CAVIPlayerWnd::endPlay() {
  _playing = false;
  // A movie without a single picture would otherwise repeat at once, forever.
  postMessage(kPlayNotify, _framesThisPlay > 0 ? kPlaySuccessful : kPlayFailed, static_cast<LPARAM>(_play));
}

void CAVIPlayerWnd::drawPicture() {
  if (!_screen.back || !_movie) return;
  const kov::platform::Rect area = _screen.ownArea ? clientRect() : rect();
  _screen.back->bltFast(area.left + _destination.left, area.top + _destination.top, _movie->picture(), nullptr);
}

void CAVIPlayerWnd::playSound() {
  if (!_audio || !_movie) return;
  const kov::platform::WavSound sound = _movie->takeSound();
  if (!sound.data.empty()) _audio->play(_audio->prepare(sound), kSoundVolume);
}

// A success counts as one play, and a repeat count of 0 repeats without end. With a count of 2,
// the first end rewinds and the second finishes the request; a failure finishes it at once.
void CAVIPlayerWnd::onPlayNotify(WPARAM code, LPARAM play) {
  // A notice of an earlier play (stopped or replaced since) is stale.
  if (_queue.empty() || play != static_cast<LPARAM>(_play) || _playing) return;
  if (code != kPlaySuccessful) {
    finishHead();
    return;
  }
  AVIPlayRequest& request = _queue.front();
  ++request.plays;
  if (request.repeatCount != 0 && request.plays >= request.repeatCount) {
    finishHead();
    return;
  }
  // Once more from the start; a file that cannot seek is opened again.
  if (_movie && _movie->rewind()) {
    // Rewinding keeps the output format and placement, so only the play number, picture count and
    // clock start anew.
    ++_play;
    _playing = true;
    _framesThisPlay = 0;
    _startedAt = kov::platform::monotonicMicroseconds();
    return;
  }
  closeMovie();
  if (!openHead()) finishHead();
}

void CAVIPlayerWnd::finishHead() {
  // Copied out, because removing the request from the queue destroys it. The answer is posted
  // before the next movie is opened.
  const AVIPlayAnswer answer = _queue.front().answer;
  _queue.pop_front();
  closeMovie();
  if (answer.window != 0 && answer.message != 0)
    kov::platform::postMessage(answer.window, answer.message, answer.wParam, answer.lParam);
  if (!_queue.empty()) playNext();
}

LRESULT CAVIPlayerWnd::windowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kPlayNotify: onPlayNotify(wParam, lParam); return 0;
    case kov::platform::WM_DESTROY: closeMovie(); return 0;
    default: return defWindowProc(message, wParam, lParam);
  }
}

// Any key or a left or right click skips the current play; other messages go to the player.
LRESULT CMovieWnd::windowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kov::platform::WM_KEYDOWN:
    case kov::platform::WM_LBUTTONDOWN:
    case kov::platform::WM_RBUTTONDOWN: stopCurrent(); return 0;
    default: return CAVIPlayerWnd::windowProc(message, wParam, lParam);
  }
}
