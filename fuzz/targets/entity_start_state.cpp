// Entity start states: the tagged message stream an entity is made from (location,
// orientation, side and size), as a scenario or a network peer sends it.
#include "entity/entity_kinds.h"
#include "fuzz_target.h"
#include "kernel/message_stream.h"
#include "simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Simulation& simulation = fuzz::Simulation::instance();
  {
    UnarmedObject entity(makeEntityId(6, 1));
    MessageStream stream = MessageStream::fromBytes(data, size);
    entity.init(stream);
    simulation.unit->step();
  }
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  MessageStream s;
  s.writeVector({100.0f, -250.0f, 30.0f}).writeOrientation(Orientation(0.5f, -0.1f, 0.2f)).writeU32(1).writeFloat(12.0f);
  seeds.add("start_state", std::vector<std::uint8_t>(s.data(), s.data() + s.writeOffset()));
  MessageStream zero;
  zero.writeVector({0, 0, 0}).writeOrientation(Orientation(0, 0, 0)).writeU32(0).writeFloat(0.0f);
  seeds.add("zero_size", std::vector<std::uint8_t>(zero.data(), zero.data() + zero.writeOffset()));
}
