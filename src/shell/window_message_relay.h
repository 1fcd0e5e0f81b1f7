// WindowMessageRelay: a window message sent to every peer (network message type 2): the
// message number and the low and high halves of both parameters, 16 bits each on the
// wire after the 11-bit header. The receiving side delivers it to the main window, which
// accepts only the messages of the network game with parameters in their ranges.
#pragma once

#include <cstdint>

#include "net/multiplayer_session.h"
#include "net/net_communicator.h"
#include "net/net_message.h"
#include "platform/window.h"

class WindowMessageRelay : public NetMessageBase {
 public:
  static constexpr int kType = 2;

  WindowMessageRelay();
  WindowMessageRelay(unsigned message, kov::platform::WPARAM wParam, kov::platform::LPARAM lParam);

  unsigned message() const { return static_cast<unsigned>(_values[0]); }
  // The parameters rebuilt as (high << 16) | low.
  kov::platform::WPARAM wParam() const { return (static_cast<kov::platform::WPARAM>(_values[2]) << 16) | _values[1]; }
  kov::platform::LPARAM lParam() const {
    return static_cast<kov::platform::LPARAM>((static_cast<std::uint32_t>(_values[4]) << 16) | _values[3]);
  }

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;

 private:
  std::uint32_t _values[5] = {};
};

// Reads a received relay and hands it to the main window; false when the bits are short
// or the main window refuses it.
bool receiveWindowMessageRelay(NetBitStream& stream);

// The main window's side of the communicator: a window message from the network goes to
// deliverRelayedMessage, which accepts only the network game's messages.
class MainWindowNetMessages final : public NetWindowReceiver {
 public:
  bool receiveNetworkWindowMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) override;
  bool receiveNetworkWindowMessageFrom(int sender, unsigned message, std::uint32_t wParam, std::uint32_t lParam) override;
};

// The session's events go to the main window as window message 1226, sent at once.
class MainWindowSessionEvents final : public NetSessionEvents {
 public:
  void sessionEvent(int code, std::uint32_t argument) override;
};
