/*
 * Checks how entities are identified, created, found and taken apart. An id packs type, number and
 * parent into one key; an entity's name component carries that id and enters the entity in the
 * directory, where it can be found by id, key or name until the component goes. The container
 * tests watch the order in which an entity's components are destroyed and what is cleaned up with
 * it. Several tests use global state, such as the creator registry, the game kind and the smoke
 * trail pointer, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cockpit/mcockpit.h"
#include "entity/entity.h"
#include "entity/entity_directory.h"
#include "entity/entity_name.h"
#include "entity/entity_visuals.h"
#include "entity/net_receiver.h"
#include "entity/shape.h"
#include "entity/smoke_trail_list.h"
#include "entity/status.h"
#include "mission/scenario_manager.h"

namespace {

TEST(EntityIdTest, PacksFieldsIntoTheirBits) {
  const EntityId id(EntityId(3, 7), 22, 5);  // a weapon of launcher {3, 7}
  EXPECT_EQ(id.ObjTyp, 22u);
  EXPECT_EQ(id.PrntTyp, 3u);
  EXPECT_EQ(id.PrntNum, 7u);
  EXPECT_EQ(id.parentId(), EntityId(3, 7));
  // The parent id has no parent of its own, so one step further up gives the null id.
  EXPECT_TRUE(id.parentId().parentId().isNull());
  // From the top the key holds 6 bits of type, 10 of number, 6 of parent type and 10 of parent
  // number, which is why the shifts are 26, 16, 10 and 0.
  EXPECT_EQ(id.key, (22u << 26) | (5u << 16) | (3u << 10) | 7u);
  EXPECT_EQ(EntityId::fromKey(id.key), id);
  EXPECT_TRUE(nullEntityId().isNull());
  EXPECT_EQ(EntityId().key, 0u);
}

// Two ids are equal when their fields agree, whatever the key word says, so a key that was changed
// or not filled in does not hide an entity.
TEST(EntityIdTest, EqualityIgnoresTheKeyWord) {
  EntityId a = makeEntityId(5, 9);
  EntityId b = a;
  b.key = 12345;
  EXPECT_EQ(a, b);
  b.PrntNum = 1;
  EXPECT_FALSE(a == b);
}

TEST(EntityIdTest, DiagnosticTextNamesTheType) {
  struct Case {
    uint32_t type;
    const char* text;
  };
  // Type 31 has no name of its own and gets the text for undefined types. The parent is not part
  // of the text.
  for (const Case& c : {Case{0, " Obj:NONE, Seq:4, "}, Case{22, " Obj:Balistic weapon, Seq:4, "},
                        Case{30, " Obj:Controlled Aircraft, Seq:4, "}, Case{31, " Obj:UnDefined !!!, Seq:4, "}}) {
    std::ostringstream out;
    out << makeEntityId(c.type, 4);
    EXPECT_EQ(out.str(), c.text);
  }
}

// An entity with only its identity, as the directory tests need.
class NamedEntity : public CEntity {
 public:
  // Setting the name component is what enters the entity in the directory; nothing else has to be
  // registered.
  explicit NamedEntity(const EntityId& id) { setEntityName(std::make_unique<EntityName>(this, id)); }
};

// Counts the entities it makes, so a test can tell which of two creators was asked.
class CountingCreator : public CEntity::Creator {
 public:
  std::unique_ptr<CEntity> create(const EntityId& id, uint32_t) override {
    ++made;
    return std::make_unique<NamedEntity>(id);
  }
  int made = 0;
};

TEST(CreatorRegistryTest, FirstRegistrationStaysAndUnknownTypesMakeNothing) {
  CountingCreator first;
  CountingCreator second;
  CEntity::Creator::registerCreator(40, &first);
  // The second registration for the same type is ignored and does not replace the first.
  CEntity::Creator::registerCreator(40, &second);
  auto made = CEntity::Creator::createEntity(makeEntityId(40, 1), 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->id(), makeEntityId(40, 1));
  EXPECT_EQ(first.made, 1);
  EXPECT_EQ(second.made, 0);
  // The registry holds plain pointers and the creators are locals, so the entry has to be removed
  // before they go. Type 40 then makes nothing, as the refused second creator was not kept in
  // reserve.
  CEntity::Creator::unregisterCreator(40, &first);

  for (uint32_t type : {0u, 5u, 21u, 27u, 28u, 30u, 40u})
    EXPECT_EQ(CEntity::Creator::createEntity(makeEntityId(type, 1), 0), nullptr) << type;
}

TEST(EntityDirectoryTest, FindsByIdKeyAndName) {
  NamedEntity tank(makeEntityId(5, 1));
  NamedEntity truck(makeEntityId(6, 2));
  // Stays without a name, so the search for an empty name below has an entity it could wrongly
  // match.
  NamedEntity unnamed(makeEntityId(6, 3));
  tank.entityName()->setName("Alpha", 5);
  truck.entityName()->setName("Alpha", 5);

  struct Lookup {
    const char* what;
    CEntity* found;
    CEntity* expected;
  };
  // A foreign key word must not disturb the search by id, which goes by the fields.
  EntityId withOtherKey = makeEntityId(6, 2);
  withOtherKey.key = 77;
  const Lookup lookups[] = {
      {"id", EntityDirectory::find(makeEntityId(5, 1)), &tank},
      {"id whose key word differs", EntityDirectory::find(withOtherKey), &truck},
      {"packed key", EntityDirectory::findByPackedId(makeEntityId(6, 3).pack()), &unnamed},
      {"key of no entity", EntityDirectory::findByPackedId(makeEntityId(6, 9).pack()), nullptr},
      {"unknown name", EntityDirectory::findByName("Bravo"), nullptr},
      {"empty name", EntityDirectory::findByName(""), nullptr},
  };
  for (const Lookup& l : lookups) EXPECT_EQ(l.found, l.expected) << l.what;
  CEntity* alpha = EntityDirectory::findByName("Alpha");
  // Two entities share the name and no order between them is promised, so either one will do.
  EXPECT_TRUE(alpha == &tank || alpha == &truck);
}

TEST(EntityDirectoryTest, LeavesWithTheIdentityAndKeepsATakenOverId) {
  const EntityId id = makeEntityId(8, 4);
  auto first = std::make_unique<NamedEntity>(id);
  {
    NamedEntity replacement(id);  // takes the id over
    EXPECT_EQ(EntityDirectory::find(id), &replacement);
    // On leaving, an entity may remove its directory entry just when the entry still points to
    // itself. Otherwise the replacement would exist but could not be found.
    first.reset();  // the old holder leaving must not take the new one's entry along
    EXPECT_EQ(EntityDirectory::find(id), &replacement);
  }
  EXPECT_EQ(EntityDirectory::find(id), nullptr);
  EXPECT_EQ(EntityDirectory::findByPackedId(id.pack()), nullptr);
}

TEST(EntityNameTest, NamesAreCutAndCopiedOutTerminated) {
  EntityName name(nullptr, makeEntityId(12, 40));
  struct Case {
    std::string in;
    std::size_t buffer;
    std::string out;
  };
  // A name holds at most 19 characters, so the twentieth is dropped. Copying out gives up to
  // buffer - 1 characters and a terminator: a buffer of 4 takes "abc" from "abcd", and a buffer of
  // 1 takes the terminator alone.
  const Case cases[] = {
      {"nineteen_characters", 32, "nineteen_characters"},
      {"twenty_characters_xx", 32, "twenty_characters_x"},
      {"abcd", 4, "abc"},  // a name as long as the buffer keeps its terminator
      {"abcd", 1, ""},
      {"", 8, ""},
  };
  for (const Case& c : cases) {
    // The same object serves the whole table, so a shorter name also has to replace a longer one
    // completely.
    name.setName(c.in.c_str(), c.in.size());
    char buffer[32];
    // Filled with a visible character, so a string that ends in the right place was ended by
    // getName and not by a zero left in the buffer.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    name.getName(buffer, c.buffer);
    EXPECT_EQ(std::string(buffer), c.out) << c.in << " into " << c.buffer;
  }
  EntityName unnamed(nullptr, makeEntityId(12, 41));
  char buffer[4] = {'x', 'x', 'x', 'x'};
  unnamed.getName(buffer, sizeof buffer);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(EntityNameTest, SidesAndTheAllHostileMode) {
  EntityName name(nullptr, makeEntityId(3, 50));
  EXPECT_TRUE(name.isFriend(0));
  EXPECT_FALSE(name.isEnemy(0));
  EXPECT_TRUE(name.isEnemy(1));
  // With game kind 777 even an entity's own side counts as hostile. The kind is global, so it goes
  // back to 1 below.
  setMissionGameKind(777);
  EXPECT_FALSE(name.isFriend(0));
  EXPECT_TRUE(name.isEnemy(0));
  setMissionGameKind(1);
  EXPECT_TRUE(name.isFriend(0));
}

// Probes that note, when they go, which slot they held and whether the entity can still
// be found.
std::vector<std::string> teardown;

// A probe's own destructor runs before that of its base, so its note is written while the base
// component is still whole.
struct ProbeVisuals : EntityVisuals {
  using EntityVisuals::EntityVisuals;
  ~ProbeVisuals() override { teardown.push_back("visuals"); }
};
struct ProbeShape : MShape {
  ProbeShape(CEntity* owner) : MShape(owner, 2.0, 100.0f) {}
  ~ProbeShape() override { teardown.push_back("shape"); }
};
struct ProbeReceiver : EntityNetReceiver {
  using EntityNetReceiver::EntityNetReceiver;
  ~ProbeReceiver() override { teardown.push_back("receiver"); }
};
struct ProbeStatus : MStatus {
  ProbeStatus(CEntity* owner) : MStatus(owner, 1) {}
  ~ProbeStatus() override {
    // The lookup uses the id of the entity under test and so shows whether the name component,
    // which holds the directory entry, is still there.
    teardown.push_back(std::string("status found=") + (EntityDirectory::find(makeEntityId(5, 99)) ? "1" : "0"));
  }
};
struct ProbeName : EntityName {
  using EntityName::EntityName;
  ~ProbeName() override { teardown.push_back("name"); }
};
struct ProbeBrain : MBrain {
  using MBrain::MBrain;
  ~ProbeBrain() override { teardown.push_back("brain"); }
};
struct ProbeCockpit : MCockpit {
  using MCockpit::MCockpit;
  ~ProbeCockpit() override { teardown.push_back("cockpit"); }
};

TEST(EntityContainerTest, ComponentsGoInSlotOrder) {
  // The list is shared by the probes and would keep the notes of an earlier run.
  teardown.clear();
  {
    CEntity entity;
    ASSERT_NE(entity.visuals(), nullptr);  // every entity starts with its visuals
    // The components are set in a different order from the one expected below, so the result shows
    // the order of the slots and not that of the calls.
    entity.setEntityName(std::make_unique<ProbeName>(&entity, makeEntityId(5, 99)));
    entity.setCockpit(std::make_unique<ProbeCockpit>(&entity));
    entity.setBrain(std::make_unique<ProbeBrain>(&entity));
    entity.setStatus(std::make_unique<ProbeStatus>(&entity));
    entity.setNetReceiver(std::make_unique<ProbeReceiver>(&entity));
    entity.setShape(std::make_unique<ProbeShape>(&entity));
    // Replaces the visuals the entity was built with. Those are not probes, so they leave no note.
    entity.setVisuals(std::make_unique<ProbeVisuals>(&entity));
  }
  // The status goes before the name and can still find its entity; the brain does too. After the
  // name the directory no longer knows the id, as the last check shows.
  const std::vector<std::string> expected = {"visuals", "shape", "receiver", "status found=1", "brain", "name",
                                             "cockpit"};
  EXPECT_EQ(teardown, expected);
  EXPECT_EQ(EntityDirectory::find(makeEntityId(5, 99)), nullptr);
}

}  // namespace

TEST(EntityContainerTest, ADestroyedEntityLeavesTheSmokeTrailList) {
  SmokeTrailList trails;
  // An entity reaches the list through this global pointer when it is destroyed.
  smokeTrailListPtr = &trails;
  trails.enable();
  CEntity staying;
  {
    CEntity burning;
    trails.add(&burning, 2);
    trails.add(&staying, 2);
    // A second trail for the same entity: leaving has to remove both of its entries, not just the
    // first one found, so one of three remains.
    trails.add(&burning, 1);
    ASSERT_EQ(trails.count(), 3);
  }
  ASSERT_EQ(trails.count(), 1);
  EXPECT_EQ(trails.at(0).entity, &staying);
  // Cleared while the list still exists, because the remaining entity and then the list are
  // destroyed at the end of the test.
  smokeTrailListPtr = nullptr;
}
