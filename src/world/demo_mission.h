// The demo mission (number 1) until missions are read from mission documents: the player's
// fighter on Alder's runway, parked aircraft, hangars and towers at the three home airfields,
// a convoy driving a loop beside Alder, a SAM and an AAA site near Birch and one enemy
// fighter starting near Cedar. It builds the entities the way a mission loader does (the
// entity kinds, their start state, names, models, weapons and motions) and owns them until
// the mission ends. The sites' brains are stood in for by one periodic fire event each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/math_types.h"
#include "kernel/sim_event.h"
#include "kernel/sim_time.h"
#include "mission/scenario_manager.h"

class CEntity;

class DemoMissionLoader final : public MissionLoader {
 public:
  static constexpr int kDemoMission = 1;
  // The same world with the player on a long final to Alder, for landing practice.
  static constexpr int kApproachMission = 2;
  // The mission's path of the convoy.
  static constexpr std::int32_t kConvoyPath = 1;
  // Sides: the player's and the enemy's.
  static constexpr std::int32_t kBlue = 1;
  static constexpr std::int32_t kRed = 2;

  enum class Role { kPlayer, kParked, kBuilding, kVehicle, kSam, kAaa, kEnemy };

  DemoMissionLoader() = default;
  // Deletes what a mission left (without touching a scenario manager that may be gone).
  ~DemoMissionLoader() override;
  DemoMissionLoader(const DemoMissionLoader&) = delete;
  DemoMissionLoader& operator=(const DemoMissionLoader&) = delete;

  bool loadMission(ScenarioManager& manager, int missionId) override;
  void startMission() override;
  void unloadMission() override;

  // The mission's entities of a role, in the order they were built.
  std::vector<CEntity*> entitiesOf(Role role) const;
  std::size_t entityCount() const { return _members.size(); }
  bool started() const { return _started; }

  // One run of a fire site's stand-in brain: it fires at the player aircraft while that is
  // alive and within the range of the site's weapon.
  void siteFire(std::size_t site);
  // How many times the sites have fired.
  int shotsFired() const { return _shots; }

 private:
  struct Member {
    std::unique_ptr<CEntity> entity;
    Role role;
  };
  struct FireSite {
    CEntity* entity = nullptr;
    float range = 0.0f;
    // The enemy fighter fires only with the player in front of it.
    bool needsNose = false;
    SimTime period = 1.0;
    std::uint32_t eventId = 0;
  };
  struct Placement {
    Vector3 at;
    float yaw = 0.0f;  // radians
  };

  template <class Kind>
  Kind& build(Role role, int objectType, std::int32_t typeCode, const char* name, std::int32_t side,
              const Placement& place, float size, int model, int ruinModel);
  void loadModels();
  void buildPlayer(ScenarioManager& manager);
  void buildAirfields();
  void buildConvoy(ScenarioManager& manager);
  void buildSites();
  void buildEnemy();
  CEntity& addFireSite(CEntity& entity, int weaponObjectType, std::int32_t weaponCode, const char* weaponName,
                       float power, float radius, SimTime period, bool needsNose);
  void deleteEntities();

  std::vector<Member> _members;
  std::vector<FireSite> _sites;
  std::vector<std::uint32_t> _sequences;
  ScenarioManager* _manager = nullptr;
  bool _started = false;
  bool _approach = false;
  int _shots = 0;
};

// The periodic event of one fire site.
class DemoSiteFireEvent final : public SimEvent {
 public:
  DemoSiteFireEvent(DemoMissionLoader* loader, std::size_t site) : _loader(loader), _site(site) {}
  void execute() override {
    if (_loader) _loader->siteFire(_site);
  }
  std::unique_ptr<SimEvent> clone() const override { return std::make_unique<DemoSiteFireEvent>(_loader, _site); }
  std::string describe() const override { return describeEventClass("World/DemoMission", "DemoSiteFireEvent"); }

 private:
  DemoMissionLoader* _loader;
  std::size_t _site;
};
