#include "cockpit/mcockpit.h"

#include <algorithm>
#include <cstring>


CockpitDisplayData* cockpitDisplayDataPtr = nullptr;
CockpitMessageList* cockpitMessageListPtr = nullptr;
MCockpit* playerCockpitPtr = nullptr;

CockpitMessageList::CockpitMessageList() {
  for (int i = 0; i < kLines; ++i) order[static_cast<std::size_t>(i)] = i;
}

void CockpitMessageList::addLine(std::string_view text) {
  // The oldest slot sits at the end of the order; it becomes the newest.
  int slot = order[kLines - 1];
  std::rotate(order.begin(), order.end() - 1, order.end());
  auto& buffer = lines[static_cast<std::size_t>(slot)];
  std::size_t n = std::min(text.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), text.data(), n);
  buffer[n] = '\0';
}

void CockpitMessageList::addWrapped(std::string_view text, int width) {
  std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 1;
  while (!text.empty()) {
    if (text.size() <= w) {
      addLine(text);
      return;
    }
    std::size_t cut = text.rfind(' ', w);
    if (cut == std::string_view::npos || cut == 0) cut = w;
    addLine(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
}

std::string_view CockpitMessageList::line(int newestIndex) const {
  if (newestIndex < 0 || newestIndex >= kLines) return {};
  const auto& buffer = lines[static_cast<std::size_t>(order[static_cast<std::size_t>(newestIndex)])];
  return std::string_view(buffer.data());
}

MCockpit::MCockpit(CEntity* owner) : _owner(owner) {}

MCockpit::~MCockpit() {
  if (playerCockpitPtr == this) playerCockpitPtr = nullptr;
}

int MCockpit::handleCommand(MCockpit* cockpit, int code, const std::int32_t* data, int flag) {
  if (!cockpit) return 0;
  cockpit->receiveCommand(Command{code, data ? data[0] : 0, data ? data[1] : 0, flag});
  return 0;
}

int MCockpit::cheatCommands(MCockpit* cockpit, const std::int32_t* data) {
  if (!cockpit) return 0;
  cockpit->receiveCheat(Command{110, data ? data[0] : 0, data ? data[1] : 0, 0});
  return 0;
}

// The avionics that act on the commands come later.
void MCockpit::receiveCommand(const Command&) {}
void MCockpit::receiveCheat(const Command&) {}

void MCockpit::update() {}

void MCockpit::motionValueForView(float* value, int* applies) const {
  if (value) *value = 0.0f;
  if (applies) *applies = 0;
}

void MCockpit::onHit(float, const EntityId&) { ++_hits; }

ContactList& ContactList::instance() {
  static ContactList list;
  return list;
}
