// What the multiplayer session asks of the world: the seats' aircraft by their packed key
// (their network receivers, control status and motion), the cockpit's sensor target, the
// flight controller's words for a target and the chat history (the cockpit message list).
#pragma once

#include "net/multiplayer_session.h"

class WorldSessionLink final : public SessionWorld {
 public:
  bool aircraftExists(std::uint32_t key) override;
  bool hasLocalAuthority(std::uint32_t key) override;
  int authorityPeer(std::uint32_t key) override;
  void enableAuthority(std::uint32_t key) override;
  void disableAuthority(std::uint32_t key, int peer) override;
  void setMotionControlSource(std::uint32_t key) override;
  void switchControlStatus(std::uint32_t key, int mode) override;
  std::uint32_t chatTarget(std::uint32_t aircraftKey) override;
  bool describeTarget(std::uint32_t key, std::string& word, int& miles, int& bearing) override;
  void addChatEntry(std::string_view line) override;
  void addChatWrapped(std::string_view text, int width) override;
};
