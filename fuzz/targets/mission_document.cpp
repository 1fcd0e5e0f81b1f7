// The mission document over a mission file from outside: the input's first byte chooses a
// game-settings block (bit 0) and a player aircraft type (bit 1), the rest is the mission
// file, read with the object database it names (our demo and sample databases are in the
// scratch folder). A load that succeeds has every query family walked, nested lists too.
#include <cstdlib>

#include "fuzz_target.h"
#include "mission/formation_manager.h"
#include "mission/scenario_document.h"
#include "missionwriters/demo_missions.h"
#include "missionwriters/sample_mission.h"

namespace {

namespace mw = missionwriters;

// Loads one mission per input and, if the load succeeds, asks the document for its records through
// first/next query pairs. The databases have to be in the scratch folder and the settings block
// has to be set before loadMission runs. The walk uses counts the document reports where it has
// them and fixed counts for nested lists, then fills a formation manager from the same document. A
// refused load only has to give a cause.
void writeDatabases() {
  // The databases do not depend on the input, so they are written once per process, while
  // input.mis is replaced on every run.
  static bool written = false;
  if (written) return;
  written = true;
  const auto demo = mw::demoMission(1);
  const auto demoBytes = mw::writeObjectDatabase(demo->database, 9);
  fuzz::writeInput(mw::kDemoDatabase, demoBytes.data(), demoBytes.size());
  const auto sample = mw::sampleMission(3, 9);
  const auto sampleBytes = mw::writeObjectDatabase(sample.database, 9);
  fuzz::writeInput("sample.odb", sampleBytes.data(), sampleBytes.size());
}

// Drives one query pair: the first call starts the list and later calls continue it. Results are
// ignored, so a failed query does not end the walk and the next one is still made. A count of zero
// or less makes no call, and the cap of 2000 keeps a huge count from stalling the run.
template <class Info, class First, class Next>
void walk(int count, First first, Next next) {
  Info info;
  for (int i = 0; i < std::min(count, 2000); ++i) (void)(i == 0 ? first(info) : next(info));
}

void walkAll(ScenarioDocument& doc, int playerType) {
  walk<GraphicRepInfo>(doc.getNoOfGraphicRep(), [&](auto& i) { return doc.getFirstGraphicRep(i); },
                       [&](auto& i) { return doc.getNextGraphicRep(i); });
  walk<WeaponInfo>(doc.getNoOfWeapons(), [&](auto& i) { return doc.getFirstWeapon(i); },
                   [&](auto& i) { return doc.getNextWeapon(i); });
  walk<ActionInfo>(doc.getNoOfActions(), [&](auto& i) { return doc.getFirstAction(i); },
                   [&](auto& i) { return doc.getNextAction(i); });
  walk<AudioInfo>(doc.getNoOfAudios(), [&](auto& i) { return doc.getFirstAudio(i); },
                  [&](auto& i) { return doc.getNextAudio(i); });
  // The ids are tried without asking which exist, so the queries also meet -1 and ids the mission
  // may not define.
  for (int id = -1; id <= 4; ++id) {
    walk<WeaponLoadInfo>(doc.getNoOfWeaponLoads(id), [&](auto& i) { return doc.getFirstWeaponLoad(id, i); },
                         [&](auto& i) { return doc.getNextWeaponLoad(id, i); });
    BrainRuleInfo rule;
    // Unlike walk, this stops at the first rule that is not found, so conditions and actions are
    // asked only for rules that were returned. Rules count from 1 in those queries: r = 0 asks for
    // rule 1.
    for (int r = 0; r < 4 && (r == 0 ? doc.getFirstBrainRule(id, rule) : doc.getNextBrainRule(id, rule)); ++r) {
      walk<RuleConditionInfo>(4, [&](auto& i) { return doc.getFirstRuleCondition(id, r + 1, i); },
                              [&](auto& i) { return doc.getNextRuleCondition(id, r + 1, i); });
      walk<RuleActionInfo>(4, [&](auto& i) { return doc.getFirstRuleAction(id, r + 1, i); },
                           [&](auto& i) { return doc.getNextRuleAction(id, r + 1, i); });
    }
    walk<PathPointInfo>(8, [&](auto& i) { return doc.getFirstPathPoint(id, i); },
                        [&](auto& i) { return doc.getNextPathPoint(id, i); });
    walk<EventItemInfo>(8, [&](auto& i) { return doc.getFirstEventItem(id, i); },
                        [&](auto& i) { return doc.getNextEventItem(id, i); });
    walk<WaypointInfo>(8, [&](auto& i) { return doc.getFirstFormationWaypoint(id, i); },
                       [&](auto& i) { return doc.getNextFormationWaypoint(id, i); });
  }
  walk<ObjectInfo>(doc.getNoOfObjects(), [&](auto& i) { return doc.getFirstObject(i); },
                   [&](auto& i) { return doc.getNextObject(i); });
  MiscInfo misc;
  doc.getMisc(misc);
  std::vector<RecordEntityId> ids;
  EntityInfo e;
  // Only entities whose query succeeded give an id; the script queries below need these ids.
  for (int i = 0; i < doc.getNoOfEntities(); ++i)
    if ((i == 0 ? doc.getFirstEntity(e, playerType) : doc.getNextEntity(e, playerType)) != 0) ids.push_back(e.entityId);
  for (const RecordEntityId& id : ids) {
    // A fixed 64 queries per entity, so a shorter list is also asked for steps past its end.
    walk<ScriptStepInfo>(64, [&](auto& i) { return doc.getFirstMotionScriptStep(id, i); },
                         [&](auto& i) { return doc.getNextMotionScriptStep(id, i); });
    walk<ScriptStepInfo>(64, [&](auto& i) { return doc.getFirstTriggerScriptStep(id, i); },
                         [&](auto& i) { return doc.getNextTriggerScriptStep(id, i); });
  }
  walk<EventInfo>(doc.getNoOfEvents(), [&](auto& i) { return doc.getFirstEvent(i); },
                  [&](auto& i) { return doc.getNextEvent(i); });
  walk<DebriefInfo>(doc.getNoOfDebriefs(), [&](auto& i) { return doc.getFirstDebrief(i); },
                    [&](auto& i) { return doc.getNextDebrief(i); });
  FormationManager formations;
  formations.fillFrom(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  writeDatabases();
  fuzz::writeInput("input.mis", data + 1, size - 1);
  GameSettingsBlock block;
  // The first field cycles through 0, 1 and 2 over the slots, so a block of three or more slots
  // holds each of these values.
  for (std::size_t s = 0; s < block.slots.size(); ++s) block.slots[s] = {static_cast<std::int32_t>(s % 3), 0, 4, 1};
  // Bit 2 matters only together with bit 0, since the block is handed over only when bit 0 is set.
  block.teamGame = (data[0] & 4) != 0;
  block.samLevel = block.aaaLevel = 1;
  ScenarioDocument doc{DocumentSettings{fuzz::scratchFolder()}};
  // The document gets the block's address; the block is declared before the document and so
  // outlives it.
  if ((data[0] & 1) != 0) doc.setGameSettings(&block);
  doc.loadMission(0, "input.mis");
  if (!doc.loadResult().ok) {
    if (doc.loadResult().cause.empty()) std::abort();  // a refusal always names its cause
    return 0;
  }
  // With bit 1 set the entities are read for player type 0, otherwise for 99.
  walkAll(doc, (data[0] & 2) != 0 ? 0 : 99);
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  for (int number : {1, 2}) {
    const auto demo = mw::demoMission(number);
    seeds.add("demo" + std::to_string(number) + ".mis", 0, mw::writeMissionFile(demo->mission));
    // 7 sets bits 0, 1 and 2: the settings block is used, the player type is 0 and the game is a
    // team game.
    seeds.add("demo" + std::to_string(number) + "_slots.mis", 7, mw::writeMissionFile(demo->mission));
  }
  const auto sample = mw::sampleMission(6, 9);
  seeds.add("sample.mis", 0, mw::writeMissionFile(sample.mission));
  seeds.add("sample_player.mis", 2, mw::writeMissionFile(sample.mission));
}
