// The chat line typing into the chat history, its sends and the menu chat window's pane.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "kernel/uplink.h"
#include "menu/chat_line.h"
#include "menu/menu_utils.h"
#include "platform/display.h"
#include "platform/time.h"

namespace {

namespace ws = kov::platform;

class RecordingChatHost : public ChatLineHost {
 public:
  void enableGameInput(int delta) override { calls.push_back("input " + std::to_string(delta)); }
  void sendChatText(std::string_view text, int mode) override {
    calls.push_back("text " + std::to_string(mode) + " " + std::string(text));
  }
  void sendPredefinedChat(int index, int mode) override {
    calls.push_back("predefined " + std::to_string(index) + " " + std::to_string(mode));
  }
  std::vector<std::string> calls;
};

class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws::windowSystem().reset();
    cockpitMessageListPtr = &ring;
    ASSERT_TRUE(main.create("Main", "", 0, {0, 0, 640, 480}, nullptr));
    ASSERT_TRUE(chat.createWindow(&main, {0, -20, 640, 0}, 1));
    chatLinePtr = &chat;
  }
  void TearDown() override {
    chatLinePtr = nullptr;
    chat.destroy();
    main.destroy();
    cockpitMessageListPtr = nullptr;
    ws::windowSystem().reset();
  }
  void openWithFocus(int choice) {
    chat.open(choice);
    chat.setFocus();
  }
  void type(const std::string& text) {
    for (char c : text) chat.sendMessage(ws::WM_CHAR, static_cast<unsigned char>(c));
  }
  std::vector<std::string> newestLines(int n) const {
    std::vector<std::string> out;
    for (int i = n - 1; i >= 0; --i) out.emplace_back(ring.line(i));
    return out;
  }

  CockpitMessageList ring;
  RecordingChatHost host;
  UpLink<ChatLineHost>::Scope scope{&host};
  ws::Window main;
  CChatInputEdit chat;
};

TEST_F(ChatTest, AChoiceSetsModeAndPrefixAndEnterStoresTheLineAndSendsTheText) {
  openWithFocus(2);
  EXPECT_TRUE(chat.isActive());
  EXPECT_EQ(ring.typing, 1);
  type("hi");
  EXPECT_EQ(ring.pendingLine(), "Enemies: hi");
  type("\r");
  EXPECT_EQ(ring.line(0), "Enemies: hi");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"input -1", "input 1", "text 11 hi"}));
  EXPECT_FALSE(chat.isActive());
  EXPECT_EQ(ring.typing, 0);
  EXPECT_EQ(ring.pendingLine(), "");
  EXPECT_EQ(ws::windowSystem().focus(), main.handle());

  // Another choice keeps the mode and prefix; choice 0 is everyone without a prefix and the
  // line's first letter is made a capital.
  openWithFocus(7);
  EXPECT_EQ(chat.mode(), CChatInputEdit::kOtherSide);
  openWithFocus(0);
  EXPECT_EQ(chat.prefix(), "");
  type("roger`");  // the backquote never reaches the line
  type("\r");
  EXPECT_EQ(ring.line(0), "Roger");
  EXPECT_EQ(host.calls.back(), "text 9 roger");
}

TEST_F(ChatTest, LongLinesSplitIntoRingLinesOfFortyCharacters) {
  struct Case {
    std::string typed;
    std::vector<std::string> lines;  // oldest first
  };
  const Case cases[] = {
      // 50 characters of words: the first line ends with the blank at or before character 40.
      {"alpha bravo charlie delta echo foxtrot golf hotel.",
       {"Alpha bravo charlie delta echo foxtrot ", "golf hotel."}},
      {std::string(45, 'x'), {"X" + std::string(39, 'x'), "xxxxx"}},
  };
  for (const Case& c : cases) {
    openWithFocus(0);
    type(c.typed + "\r");
    EXPECT_EQ(newestLines(static_cast<int>(c.lines.size())), c.lines) << c.typed;
  }
}

TEST_F(ChatTest, TheLineTakesFiftyFiveCharactersAndBackspace) {
  openWithFocus(1);
  type(std::string(60, 'a'));
  EXPECT_EQ(chat.text().size(), CChatInputEdit::kTextLimit);  // the 56th is refused
  EXPECT_EQ(ring.pendingLine(), "Friendly: " + std::string(55, 'a'));
  type("\b\b");
  EXPECT_EQ(chat.text().size(), 53u);
  type("\x1b");  // Escape closes without sending
  EXPECT_FALSE(chat.isActive());
  EXPECT_EQ(host.calls, (std::vector<std::string>{"input -1", "input 1"}));
}

TEST_F(ChatTest, FunctionKeysSendPredefinedTextsAndClose) {
  openWithFocus(3);
  type("ab");
  chat.sendMessage(ws::WM_KEYDOWN, ws::kVkF1 + 2);
  EXPECT_EQ(host.calls.back(), "predefined 2 13");
  EXPECT_FALSE(chat.isActive());
  EXPECT_EQ(ring.line(0), "");  // nothing stored by the line itself
  // Other keys are not the line's.
  openWithFocus(3);
  type("ab");
  chat.sendMessage(ws::WM_KEYDOWN, ws::kVkLeft);
  EXPECT_TRUE(chat.isActive());
  EXPECT_EQ(chat.text(), "ab");
}

TEST_F(ChatTest, AnActiveLineTakesTheFocusBack) {
  openWithFocus(0);
  main.setFocus();
  EXPECT_TRUE(chat.isActive());  // losing the focus keeps the line open
  chat.onActivateApp(false);
  chat.keepFocus();
  EXPECT_EQ(ws::windowSystem().focus(), main.handle());
  chat.onActivateApp(true);
  EXPECT_EQ(ws::windowSystem().focus(), chat.handle());
  main.setFocus();
  chat.keepFocus();
  EXPECT_EQ(ws::windowSystem().focus(), chat.handle());
}

TEST_F(ChatTest, FortyLinesInTheRingTheFortyFirstDropsTheOldest) {
  for (int i = 1; i <= 41; ++i) ring.addMessage("line " + std::to_string(i));
  EXPECT_EQ(ring.line(0), "line 41");
  EXPECT_EQ(ring.line(39), "line 2");
  resetChatHistory();
  EXPECT_EQ(ring.line(0), "");
}

TEST_F(ChatTest, ThePaneDrawsTheHistoryAboveTheInputLineAndPassesTheFocus) {
  // Without the frame's pictures: a black pane with white text.
  ws::ManualTimeSource clock{1000000};
  ws::ScopedTimeSource scopedClock{clock};
  {
    CChatFrame frame(&main, CChatFrame::kX, CChatFrame::kY, CChatFrame::kWidth, CChatFrame::kHeight,
                     CSkinFrameWnd::kMinimiseButton | CSkinFrameWnd::kMaximiseButton);
    ASSERT_NE(frame.pane(), nullptr);
    EXPECT_EQ(frame.rect(), (ws::Rect{231, 0, 451, 107}));
    const auto textRows = [&] {
      frame.idle();
      const Picture& p = frame.pane()->shown();
      std::vector<int> rows;
      for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x)
          if (p->pixel(x, y) != 0) {
            rows.push_back(y);
            break;
          }
      return rows;
    };
    const std::vector<int> empty = textRows();  // the "> " prompt alone
    ASSERT_FALSE(empty.empty());
    ring.addMessage("Hello there");
    const std::vector<int> one = textRows();
    EXPECT_LT(one.front(), empty.front());  // the history stands above the prompt

    // Clicking the pane while a chat line is open types into the line.
    openWithFocus(0);
    frame.pane()->sendMessage(ws::WM_LBUTTONDOWN);
    EXPECT_EQ(ws::windowSystem().focus(), chat.handle());
    EXPECT_TRUE(frame.active());
  }
}

}  // namespace
