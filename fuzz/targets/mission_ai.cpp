// The AI and scripts of a mission file from outside: the rule sets with their conditions
// and actions, the scenario events with their counters and the script entries of every
// entity are built from the document; every rule is tested and every event run once.
#include <cstdlib>

#include "fuzz_target.h"
#include "mission/brain_loading.h"
#include "mission/scenario_events.h"
#include "mission/scenario_document.h"
#include "missionwriters/demo_missions.h"
#include "motion/motion_path_table.h"

namespace {

namespace mw = missionwriters;

class NoSink final : public ScenarioEventSink {
 public:
  void playAudio(std::int32_t) override {}
  void creditDebriefing(std::int32_t) override {}
  void jump(const ScriptJump&) override {}
};

void writeDatabase() {
  static bool written = false;
  if (written) return;
  written = true;
  const auto demo = mw::demoMission(401);
  const auto bytes = mw::writeObjectDatabase(demo->database, 9);
  fuzz::writeInput(mw::kDemoDatabase, bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeDatabase();
  fuzz::writeInput("input.mis", data, size);
  ScenarioDocument doc{DocumentSettings{fuzz::scratchFolder()}};
  doc.loadMission(0, "input.mis");
  if (!doc.loadResult().ok) return 0;
  NumberKeyedMap<ActionInfo> actions;
  ActionInfo action;
  for (int i = 0; i < std::min(doc.getNoOfActions(), 2000); ++i)
    if ((i == 0 ? doc.getFirstAction(action) : doc.getNextAction(action)) != 0)
      actions.setAt(static_cast<std::uint32_t>(action.id), action);
  RuleSetMap sets = loadBrainRuleSets(doc, actions, nullptr);
  // The fuzzed entity is a stand-in address: with no brain world installed every
  // condition finds its subject's components missing.
  alignas(16) unsigned char storage[64]{};
  auto* subject = reinterpret_cast<CEntity*>(storage);
  for (auto& [id, set] : sets)
    for (BrainRule* rule = set->first.get(); rule; rule = rule->next.get())
      if (rule->condition) (void)rule->condition->test(*subject);
  MotionPathTable paths;
  EntityInfo info;
  std::vector<EntityInfo> entities;
  for (int i = 0; i < std::min(doc.getNoOfEntities(), 2000); ++i)
    if ((i == 0 ? doc.getFirstEntity(info, 99) : doc.getNextEntity(info, 99)) != 0) entities.push_back(info);
  for (const EntityInfo& e : entities) {
    (void)buildScriptEntries(doc, e, false, paths);
    (void)buildScriptEntries(doc, e, true, paths);
  }
  ScenarioEvents events;
  events.load(doc);
  NoSink sink;
  EventInfo event;
  for (int i = 0; i < std::min(doc.getNoOfEvents(), 2000); ++i)
    if ((i == 0 ? doc.getFirstEvent(event) : doc.getNextEvent(event)) != 0) events.run(event.id, true, sink);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  for (int number : {323, 401, 404}) {
    const auto demo = mw::demoMission(number);
    seeds.add("demo" + std::to_string(number) + ".mis", mw::writeMissionFile(demo->mission));
  }
}
