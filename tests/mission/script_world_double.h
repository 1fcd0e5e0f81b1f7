// A recording world for the script entries and the scenario events: every deed, advance,
// jump and announcement is written to its log.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "mission/scenario_document.h"
#include "mission/script_entries.h"

namespace braintest {

// Deeds are logged as text in call order, so a test can compare a whole sequence at once. The
// queries answer from the public fields at the end, which a test sets beforehand. The entity
// argument is dropped throughout, so the log cannot tell which entity a deed was for.
class RecordingScriptWorld final : public ScriptWorld {
 public:
  // Neither a motion nor an entity can be looked up here, so tests on this world cover only what
  // works without them.
  MMotion* motionOf(CEntity&) override { return nullptr; }
  CEntity* findEntity(std::uint32_t) override { return nullptr; }
  int typeCodeOf(const CEntity&) override { return typeCode; }
  void advanceScript(CEntity&, int kind) override { log.push_back("advance " + std::to_string(kind)); }
  void jumpScripts(CEntity&, std::int32_t m, std::int32_t t) override {
    log.push_back("jump " + std::to_string(m) + " " + std::to_string(t));
  }
  // Only x is kept, cut to a whole number: a point with x = 12.7 logs "fire at 12". Points that
  // differ in y or z look the same.
  void fireAtPoint(CEntity&, const Vector3& p) override { log.push_back("fire at " + std::to_string(int(p.x))); }
  void fireAtObject(CEntity&, const RecordEntityId& id, std::int32_t w) override {
    log.push_back("fire at object " + std::to_string(id.SeqNm) + " " + std::to_string(w));
  }
  void destroyByScript(CEntity&) override { log.push_back("destroy"); }
  void postCockpitMessage(const std::string& text) override { log.push_back("message " + text); }
  void applyPlayerFailure(std::int32_t code) override { log.push_back("failure " + std::to_string(code)); }
  void killScenario(CEntity&) override { log.push_back("kill"); }
  void setIndestructible(CEntity&, bool on) override { log.push_back(on ? "indestructible" : "destructible"); }
  void setVisible(CEntity&, bool on) override { log.push_back(on ? "show" : "hide"); }
  void setEventReporting(CEntity&, bool on) override { log.push_back(on ? "report on" : "report off"); }
  void switchToBrainControl(CEntity&) override { log.push_back("brain control"); }
  void setModeValue(CEntity&, std::int32_t v) override { log.push_back("mode " + std::to_string(v)); }
  // Reads back what setTurretAngles stored last, so a script that turns in steps goes on from its
  // own previous turn.
  bool turretAngles(CEntity&, std::array<float, 3>& out) override {
    out = angles;
    return true;
  }
  void setTurretAngles(CEntity&, const std::array<float, 3>& a) override {
    angles = a;
    // Only the third angle is remembered per turn, and in its own list: the order of turns against
    // the logged deeds is not recorded.
    turns.push_back(a[2]);
  }
  void announceScenarioEvent(std::int32_t id) override { log.push_back("announce " + std::to_string(id)); }
  bool networkSession() override { return networked; }
  bool sessionHost() override { return host; }

  bool networked = false, host = true;
  int typeCode = 0;
  std::array<float, 3> angles{};
  std::vector<float> turns;
  std::vector<std::string> log;
};

}  // namespace braintest
