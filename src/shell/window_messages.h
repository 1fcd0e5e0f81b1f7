// The shell's own window messages (user range) and the answers of its message boxes.
#pragma once

namespace shellmsg {
inline constexpr unsigned kMessageBoxAnswer = 1125;  // box id, answer (box without answer record)
inline constexpr unsigned kSocket = 1225;            // socket, event
inline constexpr unsigned kSessionEvent = 1226;      // session event code, value
inline constexpr unsigned kGameEvent = 1330;         // code, two 16-bit data words
inline constexpr unsigned kMenuClosed = 1345;        // -, exit state
inline constexpr unsigned kLoadoutChange = 1361;     // member | station << 8 | weapon << 16, count
inline constexpr unsigned kChatFrame = 1362;         // passed on to the chat frame
inline constexpr unsigned kHostEndedFlight = 1363;   // -
inline constexpr unsigned kStartupStage = 1364;      // stage
inline constexpr unsigned kQuitAnswer = 1366;        // -, answer
inline constexpr unsigned kEndFlightAnswer = 1369;   // exit state, answer
inline constexpr unsigned kLeaveAnswer = 1370;       // -, answer
inline constexpr unsigned kFlightBoxAnswer = 1371;   // answer to the flight window
inline constexpr unsigned kFlightClosed = 1665;      // -, exit state
}  // namespace shellmsg

// Message-box answers.
namespace boxanswer {
inline constexpr int kDismissed = -1;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
inline constexpr int kDebrief = 100;
inline constexpr int kFly = 101;
inline constexpr int kExit = 102;
}  // namespace boxanswer

// Game event codes the shell handles or posts itself.
namespace shellevent {
inline constexpr int kGevSetViewMode = 28;
inline constexpr int kSimStop = 116;
inline constexpr int kSimFreeze = 117;
inline constexpr int kSimResume = 118;
inline constexpr int kRestartState = 125;
inline constexpr int kEndOfMission = 126;
inline constexpr int kMissionResult = 128;
inline constexpr int kMissionResultExit = 129;
inline constexpr int kEndFlight = 130;
inline constexpr int kAskEndFlight = 134;
inline constexpr int kToggleMute = 135;
inline constexpr int kOpenChat = 137;
}  // namespace shellevent
