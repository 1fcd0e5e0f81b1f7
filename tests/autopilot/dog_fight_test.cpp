// The gun fight and the evasions against another aircraft, on the real scheduler stepped
// at 0.1 s from a seeded start, with an exact-path target.
#include <cmath>
#include <vector>

#include "autopilot/dog_chase.h"
#include "net/net_game.h"

#include "autopilot_fixture.h"
#include "target_path.h"

namespace {

using autopilot_test::AutopilotWorld;
using autopilot_test::kDegrees;
using autopilot_test::TargetAircraft;

constexpr std::int32_t kKey = TargetAircraft::kKey;

bool finitePose(const SixDegFreedom& p) {
  return std::isfinite(p.linVec.x) && std::isfinite(p.linVec.y) && std::isfinite(p.linVec.z) &&
         std::isfinite(p.angVec.pitch.value()) && std::isfinite(p.angVec.roll.value()) &&
         std::isfinite(p.angVec.yaw.value());
}

class DogFight : public AutopilotWorld {};

TEST_F(DogFight, ChaseExplore) {
  for (float rate : {0.0f, 0.1387f}) {
    TargetAircraft target(*this, Vector3(0.0f, 3000.0f, 3000.0f), 0.0f, 200.0f, rate);
    fly(100, Vector3(500.0f, 0.0f, 3000.0f), Orientation(), 220.0f);
    command(17, kKey);
    int engaged = 0, ticks = 0;
    for (int i = 0; i < 1200; ++i) {
      run(0.1);
      ASSERT_TRUE(finitePose(pose()));
      if (i >= 600) {
        ++ticks;
        engaged += aircraft->isDogChasing(0, 0);
      }
      if (i % 100 == 0) {
        const Vector3 t = target.motion().position(now());
        printf("rate %.3f t=%.0f d=%.0f z=%.0f v=%.0f nose=%d\n", rate, now(), distance(t, pose().linVec), pose().linVec.z,
               aircraft->absVelocity(now()), pilot()._dogchase.noseOnTarget());
      }
    }
    printf("engaged %d of %d\n", engaged, ticks);
    command(0);
  }
}

}  // namespace
