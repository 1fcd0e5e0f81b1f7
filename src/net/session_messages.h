// The session's game messages: the state message every session opcode travels in, the
// value message of the pre-defined chat and the chat text message of typed lines and call
// signs. All three are built on the sender's stack and never kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/net_message.h"

// Opcode and three 16-bit values (75 bits).
class SessionStateMessage final : public NetMessageBase {
 public:
  explicit SessionStateMessage(int destination = NetMsg::kAllPlayers, std::uint32_t opcode = 0, std::uint32_t a = 0,
                               std::uint32_t b = 0, std::uint32_t c = 0)
      : NetMessageBase(NetMsg::kSessionState, destination), opcode(opcode), a(a), b(b), c(c) {}
  int sizeInBits() const override { return kHeaderBits + 64; }

  std::uint32_t opcode, a, b, c;

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;
};

// Opcode, a 32-bit value and two 16-bit values (91 bits): the pre-defined chat.
class SessionValueMessage final : public NetMessageBase {
 public:
  explicit SessionValueMessage(int destination = NetMsg::kAllPlayers, std::uint32_t opcode = 0, std::uint32_t a = 0,
                               std::uint32_t b = 0, std::uint32_t c = 0)
      : NetMessageBase(NetMsg::kSessionValue, destination), opcode(opcode), a(a), b(b), c(c) {}
  int sizeInBits() const override { return kHeaderBits + 80; }

  std::uint32_t opcode, a, b, c;

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;
};

// Opcode, the text as a byte block with its terminator, and a 16-bit value.
class ChatTextMessage final : public NetMessageBase {
 public:
  // The longest text a message carries; a longer one is cut.
  static constexpr std::size_t kMaxText = 55;
  ChatTextMessage(int destination = NetMsg::kAllPlayers, std::uint32_t opcode = 0, std::string_view text = {},
                  std::uint32_t value = 0);
  int sizeInBits() const override { return kHeaderBits + 48 + 8 * int(text.size() + 1); }

  std::uint32_t opcode;
  // Never longer than kMaxText, also when received: a block without a terminator ends at
  // the field's end.
  std::string text;
  std::uint32_t value;

 protected:
  void packFields(NetBitStream& stream) const override;
  void unpackFields(NetBitStream& stream) override;
};

// Opcodes of the chat text message.
enum ChatOpcode : std::uint32_t {
  kChatTyped = 39,
  kChatNameToHost = 40,
  kChatPlayerName = 41,
};
