#include <cstdio>

#include "e2e/flight_fixture.h"
#include "entity/entity_kinds.h"
#include "entity/entity_name.h"
#include "entity/status.h"
#include "kernel/message_stream.h"
#include "kernel/uplink.h"
#include "platform/ini.h"
#include "world/player_weapon_stations.h"

namespace {

// Until the demo mission's loader lands: the player alone at Alder.
class PlayerOnlyLoader final : public MissionLoader {
 public:
  bool loadMission(ScenarioManager& manager, int id) override {
    if (id != 1) return false;
    const std::string ibx = kov::platform::resolvePath("KOV.ibx");
    auto value = [&](const char* key) {
      return std::stof(kov::platform::profileString("BlueTeam", key, "0", ibx));
    };
    player = std::make_unique<CONTROLLEDAIRCRAFT>(makeEntityId(28, 1));
    EntityStartState start;
    start.location = Vector3(value("AlderX"), value("AlderY"), value("AlderZ"));
    start.orientation.yaw = AngleDeg(value("AlderYaw")).toRadians();
    start.side = 1;
    start.size = 15.0f;
    MessageStream stream;
    writeEntityStartState(stream, start);
    player->init(stream);
    player->entityName()->setTypeCode(100);
    player->status()->switchControlStatus(PLAYER_CONTROLLED);
    manager.setFormationLeader(1, player.get());
    return true;
  }
  void startMission() override {
    if (player) player->status()->revive(1, nullptr);
  }
  void unloadMission() override { player.reset(); }
  std::unique_ptr<CONTROLLEDAIRCRAFT> player;
};

using FlightProbe = e2e::FlightWorldTest;

TEST_F(FlightProbe, Trajectory) {
  PlayerOnlyLoader loader;
  UpLink<MissionLoader>::Scope scope(&loader);
  const char* script = std::getenv("KOV_PROBE_SCRIPT");
  std::string text = script ? script : "joystick Scripted Stick\n";
  fly(text, 3000, 7, [](const e2e::FlightSample& s) {
    if (s.pass % 50 == 0 && s.player)
      std::printf("pass %ld t %.2f pos %.0f %.0f %.1f hdg %.1f pitch %.1f roll %.1f v %.1f ground %.0f\n", s.pass, s.time,
                  s.pose.linVec.x, s.pose.linVec.y, s.pose.linVec.z, e2e::headingDegrees(s.pose),
                  s.pose.angVec.pitch.value() * 57.3f, s.pose.angVec.roll.value() * 57.3f, s.speed, s.onGround);
  });
}

}  // namespace
