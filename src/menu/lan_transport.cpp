/*
 * Passes the LAN menu's network calls on to the global game manager and session. The manager
 * pointer is tested on each use, and without a manager the calls answer false, 0 or empty, or do
 * nothing. The adapter keeps no state of its own. lanTransport() prefers a transport installed
 * through UpLink and falls back to this one.
 */
#include "menu/lan_transport.h"

#include "kernel/uplink.h"
#include "net/multiplayer_session.h"
#include "net/net_game.h"
#include "platform/time.h"

namespace {

class GameLanTransport final : public LanTransport {
 public:
  bool isTransportAvailable(int kind) override { return NetGameManager::isTransportAvailable(kind); }
  bool openTransport(int kind) override { return netGameManagerPtr && netGameManagerPtr->openTransport(kind); }
  int getTransportKind() override { return netGameManagerPtr ? netGameManagerPtr->getTransportKind() : 0; }
  void refreshSessions() override {
    if (netGameManagerPtr) netGameManagerPtr->refreshSessions(kov::platform::timeGetTime());
  }
  // Rows keep the manager's order, because joinSession() hands the row number back to it
  // unchanged. A session that reports no players is shown with 1.
  std::vector<SessionRow> getSessionList() override {
    std::vector<SessionRow> rows;
    if (!netGameManagerPtr) return rows;
    for (const kov::net::SessionRecord& r : netGameManagerPtr->getSessionList())
      rows.push_back({r.name, std::max(1, int(r.playerCount)), r.open != 0});
    return rows;
  }
  std::string getLocalAddressText() override {
    return netGameManagerPtr ? netGameManagerPtr->getLocalAddressText() : std::string();
  }
  std::string getGameId() override { return std::string(NetGameManager::getGameId()); }
  std::string getSessionName() override { return netGameManagerPtr ? netGameManagerPtr->getSessionName() : std::string(); }
  bool setSessionName(const std::string& name) override {
    return netGameManagerPtr && netGameManagerPtr->setSessionName(name);
  }
  bool hostSession() override {
    const MultiplayerSession* s = session();
    // Without a session the game is hosted under an empty player name.
    return netGameManagerPtr && netGameManagerPtr->hostSession(s ? s->localPlayerName() : std::string());
  }
  bool joinSession(int row) override { return netGameManagerPtr && netGameManagerPtr->joinSession(row); }
  bool joinSessionDirect(const std::string& address) override {
    return netGameManagerPtr && netGameManagerPtr->joinSessionDirect(address);
  }
  int getPlayerCount() override { return netGameManagerPtr ? netGameManagerPtr->getPlayerCount() : 0; }
  // The address is written only when the result is true, and the pointer must not be null.
  bool takeDirectJoinPending(std::string* address) override {
    if (!netGameManagerPtr || !netGameManagerPtr->takeDirectJoinPending()) return false;
    *address = netGameManagerPtr->hostAddress();
    return true;
  }
  bool takeJoinTimedOut() override { return netGameManagerPtr && netGameManagerPtr->takeJoinTimedOut(); }
  std::uint32_t getJoinRemoteIpTimeout() override {
    // The one fallback that is not 0: callers get a usable wait time even without a manager.
    return netGameManagerPtr ? netGameManagerPtr->getJoinRemoteIpTimeout() : 2500;
  }
  MultiplayerSession* session() override { return multiplayerSessionPtr; }
};

}  // namespace

LanTransport& lanTransport() {
  static GameLanTransport game;
  // Looked up on each call, so a transport installed later is used from the next call on.
  LanTransport* installed = UpLink<LanTransport>::get();
  return installed ? *installed : game;
}
