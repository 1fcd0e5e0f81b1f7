/*
 * Forwards clock questions and broadcasts to the global session and game manager; without a
 * session isHost is false, and without a manager broadcasts and hooks are dropped.
 */
#include "net/net_clock_link.h"

#include "net/net_game.h"

// The leading :: selects the free function; without it the method would call itself.
bool NetClockLink::isNetworkSession() const { return ::isNetworkSession(); }

bool NetClockLink::isHost() const { return multiplayerSessionPtr && multiplayerSessionPtr->isHost(); }

void NetClockLink::broadcastClockSync(std::uint32_t milliseconds) {
  if (netGameManagerPtr) netGameManagerPtr->peerGroup().broadcastClockSync(milliseconds);
}

void NetClockLink::setClockHooks(void (*setClock)(std::uint32_t), std::int64_t (*readClock)()) {
  if (netGameManagerPtr) netGameManagerPtr->setClockHooks(setClock, readClock);
}
