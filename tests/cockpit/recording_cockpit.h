// A cockpit that records the commands and cheat commands it is handed, for tests of the
// routing that feeds it.
#pragma once

#include <vector>

#include "cockpit/mcockpit.h"
#include "kernel/bounded_log.h"

class RecordingCockpit : public MCockpit {
 public:
  explicit RecordingCockpit(CEntity* owner) : MCockpit(owner) {}

  void receiveCommand(const Command& command) override { appendBounded(_commands, command); }
  void receiveCheat(const Command& command) override { appendBounded(_cheats, command); }

  const std::vector<Command>& commands() const { return _commands; }
  const std::vector<Command>& cheats() const { return _cheats; }

 private:
  std::vector<Command> _commands;
  std::vector<Command> _cheats;
};
