/*
 * Packs and unpacks the fields of the three session messages; each unpackFields() must read the
 * same widths in the same order as its packFields(), because nothing in the stream marks where a
 * field begins.
 */
#include "net/session_messages.h"

#include <algorithm>
#include <cstring>

void SessionStateMessage::packFields(NetBitStream& stream) const { stream.put16(opcode).put16(a).put16(b).put16(c); }

void SessionStateMessage::unpackFields(NetBitStream& stream) { stream.get16(opcode).get16(a).get16(b).get16(c); }

void SessionValueMessage::packFields(NetBitStream& stream) const { stream.put16(opcode).put32(a).put16(b).put16(c); }

void SessionValueMessage::unpackFields(NetBitStream& stream) { stream.get16(opcode).get32(a).get16(b).get16(c); }

// Cuts the text at its first NUL, then at kMaxText; without a NUL, find() returns npos and min()
// keeps the whole text.
ChatTextMessage::ChatTextMessage(int destination, std::uint32_t opcode, std::string_view text, std::uint32_t value)
    : NetMessageBase(NetMsg::kChatText, destination),
      opcode(opcode),
      text(text.substr(0, std::min(text.size(), text.find('\0'))).substr(0, kMaxText)),
      value(value) {}

void ChatTextMessage::packFields(NetBitStream& stream) const {
  NetByteBlock block;
  const std::size_t n = std::min(text.size(), kMaxText);
  std::memcpy(block.data.data(), text.data(), n);
  block.data[n] = 0;
  // The count includes the terminator: "abc" is sent as 4 bytes.
  block.count = std::uint32_t(n + 1);
  stream.put16(opcode).putBytes(block).put16(value);
}

void ChatTextMessage::unpackFields(NetBitStream& stream) {
  NetByteBlock block;
  stream.get16(opcode).getBytes(block).get16(value);
  // The count comes from the sender, so it is limited to the block before the search.
  const std::size_t count = std::min<std::size_t>(block.count, block.data.size());
  const auto* begin = reinterpret_cast<const char*>(block.data.data());
  const std::size_t end = std::find(begin, begin + count, '\0') - begin;
  text.assign(begin, std::min(end, kMaxText));
}
