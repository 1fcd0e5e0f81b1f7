// CAVIPlayerWnd, the movie player window: a child window that plays a queue of AVI movies,
// each request with its file, placement, number of plays and a window message posted when
// it has played; and CMovieWnd, the player of the start-up movies, which a key or a mouse
// button skips. The pictures are decoded as the idle pass asks for them and drawn into the
// back surface; the end of each play arrives as a message of the window, like the end
// notice of a system movie device.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/surface.h"
#include "platform/window.h"

namespace kov::platform {
class MovieFile;
class SdlAudioOutput;
}  // namespace kov::platform

// Posted when a request has finished: to window, message with the two parameters (nothing
// when window or message is 0). The three further words are carried along.
struct AVIPlayAnswer {
  kov::platform::WindowHandle window = 0;
  unsigned message = 0;
  kov::platform::WPARAM wParam = 0;
  kov::platform::LPARAM lParam = 0;
  std::int32_t carried[3] = {};
};

struct AVIPlayRequest {
  // In x or y: centred in the window; in width or height: the movie's own size.
  static constexpr int kDefault = 65535;

  std::string file;  // Windows-style or native path
  int x = kDefault;
  int y = kDefault;
  int width = kDefault;
  int height = kDefault;
  int repeatCount = 1;  // plays before the request is finished; 0: until stopped
  AVIPlayAnswer answer;
  int plays = 0;  // plays so far
};

// Where and how the player shows its pictures.
struct MovieScreen {
  kov::platform::Surface* back = nullptr;  // the pictures are drawn here (null: only decoded)
  std::function<void()> present;           // shows the back surface (empty: never shown)
  bool paced = false;                      // pictures at the movie's frame rate on the clock; else one per idle pass
  bool sound = false;                      // the sound track plays through an audio device of its own
  bool ownArea = false;                    // back holds the window's own client area, not its parent's
};

class CAVIPlayerWnd : public kov::platform::Window {
 public:
  static constexpr const char* kClassName = "KOVJetsMoviePlayer";
  // The end of a play, posted to the window itself: first parameter kPlaySuccessful, second
  // the number of the play it ends.
  static constexpr unsigned kPlayNotify = 0x03B9;
  static constexpr kov::platform::WPARAM kPlaySuccessful = 1;

  // A visible child of parent at (left, top) of size (right - left, bottom - top).
  CAVIPlayerWnd(kov::platform::Window* parent, int notifyId, int left, int top, int right, int bottom);
  ~CAVIPlayerWnd() override;

  void setScreen(MovieScreen screen);

  // Appends a copy; an empty queue starts playing it at once and answers playNext's result
  // (0: it cannot play, nothing stays queued). Otherwise 1.
  int addToQueue(const AVIPlayRequest& request);
  // Plays the head request; a request whose movie cannot play is dropped and the next one
  // tried. 1 when a movie started.
  int playNext();
  // Empties the queue and stops the movie; 0 when the queue was empty.
  int stopAll();
  // Ends the current play as if the movie had reached its end (it counts as a play); 0 when
  // nothing is queued.
  int stopCurrent();
  // 1 when a movie is open.
  int pause();
  int resume();

  // Plays on: the pictures that are due are decoded, drawn and shown. Once per idle pass.
  void onIdle();

  int notifyId() const { return _notifyId; }
  std::size_t queueLength() const { return _queue.size(); }
  const AVIPlayRequest* currentRequest() const { return _queue.empty() ? nullptr : &_queue.front(); }
  // The current movie's rectangle in this window.
  kov::platform::Rect destination() const { return _destination; }
  bool isPlaying() const { return _playing; }
  bool isPaused() const { return _paused; }
  // Pictures decoded over all plays.
  long framesDecoded() const { return _framesDecoded; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  bool openHead();
  void endPlay();
  void onPlayNotify(kov::platform::WPARAM code, kov::platform::LPARAM play);
  void finishHead();
  void closeMovie();
  void drawPicture();
  void playSound();
  std::uint64_t playedMicroseconds() const;

  int _notifyId;
  bool _device = false;  // the libraries read AVI movies
  std::deque<AVIPlayRequest> _queue;
  std::unique_ptr<kov::platform::MovieFile> _movie;
  std::unique_ptr<kov::platform::SdlAudioOutput> _audio;
  MovieScreen _screen;
  std::uint32_t _play = 0;  // number of the current play (0: none yet)
  bool _playing = false;
  bool _paused = false;
  kov::platform::Rect _destination{};
  std::uint64_t _startedAt = 0;  // clock of the first picture of this play, shifted by pauses
  std::uint64_t _pausedAt = 0;
  long _framesThisPlay = 0;
  long _framesDecoded = 0;
};

// The start-up movies' window: a key or a mouse button ends the current movie.
class CMovieWnd final : public CAVIPlayerWnd {
 public:
  using CAVIPlayerWnd::CAVIPlayerWnd;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;
};
