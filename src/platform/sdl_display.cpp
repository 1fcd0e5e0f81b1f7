// The SDL2 back end of the display: one window, a streaming texture of the frame's 16-bit
// layout, and presentation scaled to the window by SDL's renderer (integer factors when the
// window allows them, letterboxed otherwise).
#include <SDL.h>

#include <cstring>

#include "platform/display.h"
#include "platform/sdl_input.h"
#include "platform/trace.h"

namespace kov::platform {

namespace {

// Maps SDL's layout-dependent key codes to the window key codes; 0 means the key has none. Runs of
// consecutive codes are computed, so SDLK_c gives 'A' + 2, or 'C'.
int virtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + (key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return kVkNumpad0 + 1 + (key - SDLK_KP_1);
  switch (key) {
    // SDL places keypad 0 after keypad 9, so the range above cannot cover it.
    case SDLK_KP_0: return kVkNumpad0;
    case SDLK_BACKSPACE: return kVkBack;
    case SDLK_TAB: return kVkTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kVkReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kVkShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kVkControl;
    case SDLK_LALT:
    case SDLK_RALT: return kVkMenu;
    case SDLK_PAUSE: return kVkPause;
    case SDLK_ESCAPE: return kVkEscape;
    case SDLK_SPACE: return kVkSpace;
    case SDLK_PAGEUP: return kVkPrior;
    case SDLK_PAGEDOWN: return kVkNext;
    case SDLK_END: return kVkEnd;
    case SDLK_HOME: return kVkHome;
    case SDLK_LEFT: return kVkLeft;
    case SDLK_UP: return kVkUp;
    case SDLK_RIGHT: return kVkRight;
    case SDLK_DOWN: return kVkDown;
    case SDLK_INSERT: return kVkInsert;
    case SDLK_DELETE: return kVkDelete;
    case SDLK_KP_MULTIPLY: return kVkMultiply;
    case SDLK_KP_PLUS: return kVkAdd;
    case SDLK_KP_MINUS: return kVkSubtract;
    case SDLK_KP_PERIOD: return kVkDecimal;
    case SDLK_KP_DIVIDE: return kVkDivide;
    default: return 0;
  }
}

// _renderer exists whenever _window does: createWindow makes both or neither, and destroyWindow
// drops both. The texture comes later, with the first frame shown.
class SdlDisplay final : public Display {
 public:
  SdlDisplay() = default;
  ~SdlDisplay() override {
    destroyWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The display is the program's only SDL user: end SDL completely, which also closes
    // the desktop-bus connection SDL opened.
    SDL_Quit();
  }

  bool start() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      traceFormat("SDL video: %s", SDL_GetError());
      return false;
    }
    return true;
  }

  bool isHeadless() const override { return false; }

  DisplayMode desktopMode() const override {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return {640, 480, 32};
    return {m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format))};
  }

  bool createWindow(const std::string& title, int x, int y, int width, int height) override {
    // With a window already open only the title changes; the position and size passed in are
    // ignored.
    if (_window) {
      SDL_SetWindowTitle(_window, title.c_str());
      return true;
    }
    _window = SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) {
      traceFormat("SDL window: %s", SDL_GetError());
      return false;
    }
    const Uint32 vsyncFlag = _vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    // A machine without accelerated drawing still gets a picture through the software renderer.
    _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | vsyncFlag);
    if (!_renderer) _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    if (!_renderer) {
      traceFormat("SDL renderer: %s", SDL_GetError());
      // Gives the window back, so hasWindow stays false and a later call can start afresh.
      destroyWindow();
      return false;
    }
    // Where the driver has no vertical sync of its own, SDL paces the presents itself.
    SDL_RenderSetVSync(_renderer, _vsync ? 1 : 0);
    SDL_DisplayMode m;
    const int index = SDL_GetWindowDisplayIndex(_window);
    // A 50 Hz display gives 20 ms. When the display or its rate is unknown (SDL reports 0), 60 Hz
    // is assumed, about 16.7 ms.
    _framePeriodMs = SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &m) == 0 && m.refresh_rate > 0
                         ? 1000.0 / m.refresh_rate
                         : 1000.0 / 60.0;
    // SDL reads this hint when a texture is created, so it must be set before showFrame makes the
    // first one. It keeps enlarged pixels sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Asks SDL for the text events that translate passes on as InputEventType::Text.
    SDL_StartTextInput();
    return true;
  }

  void destroyWindow() override {
    // The texture belongs to the renderer and the renderer to the window, so they go in that
    // order. Clearing the pointers makes a second call harmless, such as the one from the
    // destructor.
    if (_texture) SDL_DestroyTexture(_texture);
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    _texture = nullptr;
    _renderer = nullptr;
    _window = nullptr;
  }

  bool hasWindow() const override { return _window != nullptr; }
  void raiseWindow() override {
    if (_window) SDL_RaiseWindow(_window);
  }
  void showErrorBox(const std::string& caption, const std::string& text) override {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), _window);
  }
  bool askYesNo(const std::string& caption, const std::string& text) override {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = _window;
    box.title = caption.c_str();
    box.message = text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int pressed = 0;
    // Only the Yes button, id 1, counts as agreement; No, a closed box and a box that could not be
    // shown all give false.
    return SDL_ShowMessageBox(&box, &pressed) == 0 && pressed == 1;
  }

  bool setMode(const DisplayMode& mode, bool fullScreen) override {
    if (!Display::setMode(mode, fullScreen)) return false;
    if (!_window) return true;
    // This full-screen mode keeps the desktop's resolution, so the picture is scaled instead of
    // the display being switched. A 640x480 mode on a 1920x1080 desktop is drawn at factor 2, as
    // 1280x960 with black around it.
    SDL_SetWindowFullscreen(_window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullScreen) SDL_SetWindowSize(_window, mode.width, mode.height);
    SDL_RenderSetLogicalSize(_renderer, mode.width, mode.height);
    SDL_RenderSetIntegerScale(_renderer, SDL_TRUE);
    return true;
  }

  void restoreMode() override {
    if (_window && _fullScreen) SDL_SetWindowFullscreen(_window, 0);
    Display::restoreMode();
  }

  bool pollEvent(InputEvent* out) override {
    SDL_Event e;
    // Events that translate declines are skipped, so false means the queue is empty and not merely
    // that the next event was of no interest.
    while (SDL_PollEvent(&e)) {
      if (translate(e, out)) return true;
    }
    return false;
  }

  void waitForEvent(std::uint32_t timeoutMs) override {
    // With a null event SDL leaves what arrived in the queue, where pollEvent then finds it.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
  }

  void showCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

 protected:
  bool showFrame(const Surface& frame, int rows) override {
    if (!_renderer) return false;
    const Uint32 format = frame.format() == PixelFormat::RGB555 ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
    if (frame.format() != PixelFormat::RGB565 && frame.format() != PixelFormat::RGB555) return false;
    // The texture is kept from frame to frame and made again only when the size or the 16-bit
    // layout changes.
    if (!_texture || _textureWidth != frame.width() || _textureHeight != frame.height() || _textureFormat != format) {
      if (_texture) SDL_DestroyTexture(_texture);
      _texture = SDL_CreateTexture(_renderer, format, SDL_TEXTUREACCESS_STREAMING, frame.width(), frame.height());
      if (!_texture) return false;
      _textureWidth = frame.width();
      _textureHeight = frame.height();
      _textureFormat = format;
      SDL_RenderSetLogicalSize(_renderer, frame.width(), frame.height());
    }
    // Only the first rows lines are uploaded, but the whole texture is drawn, so the lines below
    // keep what an earlier frame put there.
    SDL_Rect area{0, 0, frame.width(), rows};
    SDL_UpdateTexture(_texture, &area, frame.row(0), frame.pitch());
    SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
    // Clearing also blackens the bars around the picture, which the copy does not cover.
    SDL_RenderClear(_renderer);
    SDL_RenderCopy(_renderer, _texture, nullptr, nullptr);
    SDL_RenderPresent(_renderer);
    if (_vsync) paceToFramePeriod();
    return true;
  }

  // A driver that accepts vertical sync and then does not wait for it (virtual displays
  // do) would let a waiting menu present hundreds of frames a second: no two presents come
  // closer than one frame period.
  void paceToFramePeriod() {
    const Uint64 now = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // Zero means nothing has been presented yet, so the first frame is not delayed.
    if (_lastPresent != 0) {
      const double elapsedMs = static_cast<double>(now - _lastPresent) * 1000.0 / frequency;
      // At 60 Hz, 5 ms after the last present, the remaining 11.67 ms become a delay of 11. A
      // remainder of 1 ms or less is not waited for.
      if (elapsedMs + 1.0 < _framePeriodMs) SDL_Delay(static_cast<Uint32>(_framePeriodMs - elapsedMs));
    }
    // Read again after the delay, so that the next period counts from the end of the wait.
    _lastPresent = SDL_GetPerformanceCounter();
  }

 private:
  // Mouse positions arrive in picture coordinates: SDL maps them through the logical size.
  bool translate(const SDL_Event& e, InputEvent* out) {
    // Filled in locally and copied to *out only at the end, so a declined event leaves the
    // caller's data alone.
    InputEvent ev;
    switch (e.type) {
      case SDL_QUIT: ev.type = InputEventType::CloseRequested; break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: ev.type = InputEventType::CloseRequested; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: ev.type = InputEventType::FocusGained; break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // The game input keeps its own key state and is told separately, before the windows
            // get their event.
            sdlInputFocusLost();
            ev.type = InputEventType::FocusLost;
            break;
          case SDL_WINDOWEVENT_MINIMIZED: ev.type = InputEventType::Minimised; break;
          case SDL_WINDOWEVENT_RESTORED: ev.type = InputEventType::Restored; break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: ev.type = InputEventType::Exposed; break;
          default: return false;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        ev.type = e.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
        ev.virtualKey = virtualKeyOf(e.key.keysym.sym);
        ev.scancode = e.key.keysym.scancode;
        ev.repeat = e.key.repeat != 0;
        ev.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        // The game input reads the same keys through its own buffer.
        sdlKeyChanged(e.key.keysym.scancode, e.type == SDL_KEYDOWN, ev.repeat, e.key.timestamp);
        // Alt+F4 asks to close and is no longer a key press for the windows, though the game input
        // has already been given the key. The release of F4 still arrives as an ordinary KeyUp.
        if (ev.type == InputEventType::KeyDown && ev.alt && e.key.keysym.sym == SDLK_F4) {
          ev = InputEvent{};
          ev.type = InputEventType::CloseRequested;
        }
        break;
      case SDL_TEXTINPUT:
        ev.type = InputEventType::Text;
        static_assert(sizeof(ev.text) >= sizeof(e.text.text));
        std::memcpy(ev.text, e.text.text, sizeof(e.text.text));
        // Guarantees a terminated string whatever the copy brought in.
        ev.text[sizeof(ev.text) - 1] = '\0';
        break;
      case SDL_MOUSEMOTION:
        ev.type = InputEventType::MouseMove;
        ev.x = e.motion.x;
        ev.y = e.motion.y;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEventType::MouseButtonDown : InputEventType::MouseButtonUp;
        ev.x = e.button.x;
        ev.y = e.button.y;
        // Left is 1 and middle 2; the right button and any extra ones all become 3.
        ev.button = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : 3;
        break;
      default: return false;
    }
    *out = ev;
    return true;
  }

  SDL_Window* _window = nullptr;
  SDL_Renderer* _renderer = nullptr;
  SDL_Texture* _texture = nullptr;
  int _textureWidth = 0;
  int _textureHeight = 0;
  Uint32 _textureFormat = 0;
  double _framePeriodMs = 1000.0 / 60.0;
  Uint64 _lastPresent = 0;
};

}  // namespace

// Looks for a display server before starting SDL. Null means that no SDL display can be had,
// either for want of a server or because the video subsystem did not start.
std::unique_ptr<Display> createSdlDisplay() {
  if (!displayServerAvailable()) return nullptr;
  auto display = std::make_unique<SdlDisplay>();
  if (!display->start()) return nullptr;
  return display;
}

}  // namespace kov::platform
