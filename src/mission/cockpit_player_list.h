// The multiplayer score list the cockpit shows in flight, as the mission side fills and
// reads it: the mission start lists the session's players, the mission end empties the list,
// and the debriefing's score board shows its rows. Answered by the world from the cockpit
// display record (UpLink<CockpitPlayerList>); without it no list is kept.
#pragma once

#include <string>
#include <vector>

struct PlayerScoreRow {
  std::string name;
  int kills = 0;
  int losses = 0;
};

class CockpitPlayerList {
 public:
  virtual ~CockpitPlayerList() = default;
  virtual void clearPlayers() = 0;
  virtual void addPlayer(const std::string& name, int playerNumber) = 0;
  // The rows in the list's order, best first.
  virtual std::vector<PlayerScoreRow> scoreRows() const = 0;
};

// Empties the cockpit's score list (at every mission start and end).
void clearCockpitPlayerList();
