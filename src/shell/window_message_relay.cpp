/*
 * Cuts a window message into five 16-bit values for the other peers, rebuilds it on arrival and
 * offers it to the main window, whose answer becomes the result.
 */
#include "shell/window_message_relay.h"

#include "shell/main_window.h"
#include "shell/shell_globals.h"
#include "shell/window_messages.h"

WindowMessageRelay::WindowMessageRelay() : NetMessageBase(kType, NetMsg::kAllPlayers) {}

WindowMessageRelay::WindowMessageRelay(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM lParam)
    : NetMessageBase(kType, NetMsg::kAllPlayers) {
  const auto l = static_cast<std::uint32_t>(lParam);
  // Bits above the low 16 of the message number and the low 32 of each parameter are dropped:
  // 0x00120034 travels as low 0x0034 and high 0x0012.
  _values[0] = message & 0xFFFF;
  _values[1] = wParam & 0xFFFF;
  _values[2] = (wParam >> 16) & 0xFFFF;
  _values[3] = l & 0xFFFF;
  _values[4] = (l >> 16) & 0xFFFF;
}

void WindowMessageRelay::packFields(NetBitStream& stream) const {
  // The array order is the wire order, so unpackFields has to read the same five values in the
  // same sequence and width.
  for (std::uint32_t v : _values) stream.putBits(v, 16);
}

void WindowMessageRelay::unpackFields(NetBitStream& stream) {
  for (std::uint32_t& v : _values) v = stream.getBits(16);
}

bool receiveWindowMessageRelay(NetBitStream& stream) {
  WindowMessageRelay relay;
  if (!relay.unpack(stream) || relay.type() != WindowMessageRelay::kType) return false;
  return mainWindowPtr && mainWindowPtr->deliverRelayedMessage(relay.message(), relay.wParam(), relay.lParam());
}

bool MainWindowNetMessages::receiveNetworkWindowMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) {
  return mainWindowPtr && mainWindowPtr->deliverRelayedMessage(message, wParam, static_cast<kov::platform::LPARAM>(lParam));
}

bool MainWindowNetMessages::receiveNetworkWindowMessageFrom(int sender, unsigned message, std::uint32_t wParam,
                                                            std::uint32_t lParam) {
  return mainWindowPtr &&
         mainWindowPtr->deliverRelayedMessage(message, wParam, static_cast<kov::platform::LPARAM>(lParam), sender);
}

void MainWindowSessionEvents::sessionEvent(int code, std::uint32_t argument) {
  // Going through int32 keeps the sign where LPARAM is wider: argument 0xFFFFFFFF arrives as -1,
  // not 4294967295.
  if (mainWindowPtr)
    mainWindowPtr->sendMessage(MSG_SESSION_EVENT, static_cast<kov::platform::WPARAM>(code),
                               static_cast<kov::platform::LPARAM>(static_cast<std::int32_t>(argument)));
}
