// The shell's own window messages (user range) and the answers of its message boxes.
#pragma once

// The window messages of the shell's windows; MSG_GAME_EVENT carries a game event
// (code, data) to the main window.
enum ShellMessage : unsigned {
  MSG_MESSAGE_BOX_ANSWER = 1125,  // box id, answer (box without answer record)
  MSG_SOCKET = 1225,             // socket, event
  MSG_SESSION_EVENT = 1226,      // session event code, value
  MSG_GAME_EVENT = 1330,         // code, two 16-bit data words
  MSG_MENU_CLOSED = 1345,        // -, exit state
  MSG_LOADOUT_CHANGE = 1361,     // flight | station << 8 | count << 16, weapon id
  MSG_CHAT_FRAME = 1362,         // passed on to the chat frame
  MSG_HOST_ENDED_FLIGHT = 1363,  // -
  MSG_STARTUP_STAGE = 1364,      // stage
  MSG_JOYSTICK_BUTTON = 1365,    // pressed data (bit 7), button number
  MSG_QUIT_ANSWER = 1366,        // -, answer
  MSG_END_FLIGHT_ANSWER = 1369,  // exit state, answer
  MSG_LEAVE_ANSWER = 1370,       // -, answer
  MSG_FLIGHT_BOX_ANSWER = 1371,  // answer to the flight window
  MSG_FLIGHT_CLOSED = 1665,      // -, exit state
};

// Message-box answers.
struct BoxAnswer {
  static constexpr int kDismissed = -1;
  static constexpr int kYes = 6;
  static constexpr int kNo = 7;
  static constexpr int kDebrief = 100;
  static constexpr int kFly = 101;
  static constexpr int kExit = 102;
};
