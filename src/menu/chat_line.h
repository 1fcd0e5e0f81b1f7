// The multiplayer chat: CChatInputEdit, the one-line chat line the main window opens with the
// chat key in flight and in the menus; CChatFrame, the menu's floating chat window, whose
// CChatTextPane draws the chat history (the cockpit message list) with the line being typed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "menu/skin_frame_wnd.h"
#include "platform/window.h"

class CockpitMessageList;

// What the chat line asks of the program above the menu: the game's keyboard and joystick
// input held while the line types, and the network chat that takes typed and pre-defined
// lines. Installed by the main window (UpLink<ChatLineHost>); without it the line only types.
class ChatLineHost {
 public:
  virtual ~ChatLineHost() = default;
  // CDirectInput::enableInput: -1 holds the game input, 1 gives it back.
  virtual void enableGameInput(int delta) = 0;
  // A typed line (without its prefix) to the players of mode 9, 10, 11 or 13.
  virtual void sendChatText(std::string_view text, int mode) = 0;
  // Pre-defined text 0 to 11 (keys F1 to F12).
  virtual void sendPredefinedChat(int index, int mode) = 0;
};

class CChatInputEdit : public kov::platform::Window {
 public:
  static constexpr std::size_t kTextLimit = 55;
  static constexpr std::size_t kPendingLimit = 126;
  // Addressee modes.
  static constexpr int kAll = 9, kOwnSide = 10, kOtherSide = 11, kLockedTarget = 13;

  CChatInputEdit() = default;
  ~CChatInputEdit() override { destroy(); }

  bool createWindow(kov::platform::Window* parent, const kov::platform::Rect& rect, int controlId);
  // Choice 0 all players, 1 own side ("Friendly: "), 2 other side ("Enemies: "), 3 the locked
  // target's pilot ("Locked: "); another choice keeps the mode and prefix. Clears the text and
  // puts the prefix in the history's pending line; the caller then gives the focus.
  void open(int choice);
  void close();
  void onActivateApp(bool active);
  // Takes the focus back while the line is active and the program is in front.
  void keepFocus();

  bool isActive() const { return _active; }
  int mode() const { return _mode; }
  const std::string& prefix() const { return _prefix; }
  const std::string& text() const { return _text; }

  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void onChar(unsigned char c);
  void send();

  bool _active = false;
  bool _appActive = true;
  int _mode = kAll;
  std::string _prefix;
  std::string _text;
};

// The program's chat line (created by the main window; null when there is none).
extern CChatInputEdit* chatLinePtr;
// The history the chat draws and writes (the program's cockpit message list; null when none).
CockpitMessageList* chatHistory();
// Empties the history: every line and the pending line, the typing flag clear.
void resetChatHistory();

class CChatTextPane : public SkinWnd {
 public:
  static constexpr std::uint32_t kBlinkMs = 500;

  CChatTextPane(kov::platform::Window* frame, kov::platform::Window* parent, int left, int top, int right, int bottom);
  ~CChatTextPane() override;

  // Draws the background, the input line at the bottom and the history above it.
  void draw(kov::platform::Surface& target, int x, int y, int width, int height);
  // Draws the pane at its client size into the picture it shows.
  void refresh();
  const Picture& shown() const { return _shown; }
  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  kov::platform::Window* _frame;
  Picture _background, _shown;
  std::shared_ptr<kov::platform::Font> _font;
};

class CChatFrame : public CSkinFrameWnd {
 public:
  // Where the menu puts it in its work area.
  static constexpr int kX = 231, kY = 0, kWidth = 220, kHeight = 107;

  CChatFrame(kov::platform::Window* parent, int x, int y, int width, int height, unsigned buttons);
  CChatTextPane* pane() const;
  // Draws the pane at its client size (every idle pass of the menu).
  void idle();
};
