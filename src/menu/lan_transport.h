// What the multiplayer screens ask of the network: the transport (open it, list the
// announced sessions, host, join) and the multiplayer session of the game. The program's
// answer goes to the network game manager and the session; tests install their own
// (UpLink<LanTransport>), with sessions on a wire in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MultiplayerSession;

class LanTransport {
 public:
  static constexpr int kIpx = 2, kTcp = 3;
  // One row of the session list: its name, the count shown beside it and whether it can
  // be joined.
  struct SessionRow {
    std::string name;
    int count = 1;
    bool open = true;
  };

  virtual ~LanTransport() = default;
  virtual bool isTransportAvailable(int kind) = 0;
  virtual bool openTransport(int kind) = 0;
  virtual int getTransportKind() = 0;
  virtual void refreshSessions() = 0;
  virtual std::vector<SessionRow> getSessionList() = 0;
  virtual std::string getLocalAddressText() = 0;
  virtual std::string getGameId() = 0;
  virtual std::string getSessionName() = 0;
  virtual bool setSessionName(const std::string& name) = 0;
  virtual bool hostSession() = 0;
  virtual bool joinSession(int row) = 0;
  virtual bool joinSessionDirect(const std::string& address) = 0;
  virtual int getPlayerCount() = 0;
  // True once after a join was asked from the command line; the address it asked.
  virtual bool takeDirectJoinPending(std::string* address) = 0;
  virtual bool takeJoinTimedOut() = 0;
  virtual std::uint32_t getJoinRemoteIpTimeout() = 0;
  // Null when the program has no session.
  virtual MultiplayerSession* session() = 0;
};

// The installed transport, else the program's network game manager.
LanTransport& lanTransport();
