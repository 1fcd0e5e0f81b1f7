// Loaded 3D models ("clumps"): each model file becomes a record of up to 25 device-ready
// primitive groups with its extents, engine and gun points, level-of-detail variants and
// shadow; every record (variants, sub-parts, shadows and burned copies included) is kept in
// one process-wide list, newest first. A model's handle is the address of its record and is
// checked against the list on every use. The first Clumps object sets the state up and the
// last one frees every model.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/layer/display_record.h"
#include "objects/layer/model_data.h"
#include "objects/layer/texture.h"
#include "platform/device3d/types.h"

enum ModelFlag : std::uint8_t {
  kModelUnlit = 0x01,     // "UL_": fixed vertex colours
  kModelShadow = 0x02,
  kModelLights = 0x04,    // "LT_": drawn as points
  kModelMarkedBC = 0x08,  // the name contains "_bc" in any case
  kModelBurned = 0x10,    // a burned copy
};

inline constexpr int kMaxModelGroups = 25;
inline constexpr std::size_t kModelNameLength = 128;  // with its terminating zero
inline constexpr int kVertexTypeLit = 1, kVertexTypePrelit = 2;

// A piece of a group for the polygonal explosion: its own vertices around its centre.
struct Fragment {
  std::vector<kov::platform::device3d::Vertex> vertices;
  std::vector<std::uint16_t> indices;  // both windings of every triangle
  float radius = 0;
  float centre[3] = {0, 0, 0};
};

struct PrimitiveGroup {
  std::uint32_t texture = 0;   // device texture handle, 0 = none
  std::uint32_t material = 0;  // device material handle
  std::vector<kov::platform::device3d::Vertex> lit;        // vertex type 1
  std::vector<kov::platform::device3d::LitVertex> prelit;  // vertex type 2 and points
  std::vector<std::uint16_t> indices;                      // none for point groups
  std::int32_t transparent = 0;
  std::uint32_t textureRecord = 0;  // the texture module's handle while this group holds a user of it
};

struct ModelRecord {
  char name[kModelNameLength] = {};
  std::uint8_t flags = 0;
  std::uint16_t fragmentCount = 0;
  std::uint16_t groupCount = 0;
  std::int32_t fillMode = 3;
  std::int32_t vertexType = kVertexTypeLit;
  std::array<std::uint32_t, kMaxModelGroups + 1> groupTexture{};
  std::array<std::uint32_t, kMaxModelGroups + 1> groupMaterialHandle{};
  std::array<std::uint16_t, kMaxModelGroups + 1> groupFragmentCount{};
  std::array<std::vector<Fragment>, kMaxModelGroups + 1> groupFragments;
  std::vector<PrimitiveGroup> groups;
  float extentX = 0, extentY = 0, extentZ = 0;
  float scale = 1;
  std::int32_t tag = 0;
  std::uint8_t engineCount = 0;
  float rightEngine[3] = {99999.0f, 0, 0};
  float leftEngine[3] = {99999.0f, 0, 0};
  float engineSpacing = 0;
  float gunPoint[3] = {0, 0, 0};
  ModelRecord* shadow = nullptr;
  ModelRecord* mainModel = nullptr;
  ModelRecord* mediumModel = nullptr;
  ModelRecord* lowModel = nullptr;
  ModelRecord* next = nullptr;

  static void* operator new(std::size_t bytes);
  static void operator delete(void* memory);
};

// One entry of the scene's sub-part table: the child frame's name (filled by the caller),
// the sub-part model found in the last frame model loaded, and its position (x, y, z in
// the world's axes, relative to the model, scaled).
struct SubpartEntry {
  char name[32] = {};
  void* model = nullptr;
  float position[3] = {0, 0, 0};
};

class Clumps : public Texture {
 public:
  explicit Clumps(const std::string& folder);
  ~Clumps() override;

  // A mesh model with its "_m" and "_l" variants when the name holds "_h".
  static ModelRecord* loadObject(const std::string& folder, const std::string& fileName, float scale, int tag);
  // A frame model with its sub-parts, engine and gun points, variants and shadow. The
  // table's model words are cleared first and filled for every sub-part found.
  static ModelRecord* loadFrameObject(const std::string& folder, const std::string& fileName, int subpartCount,
                                      SubpartEntry* table, float scale);
  static ModelRecord* createBurnedCopy(const void* handle, float fraction);
  // Unlinks and frees the model with its shadow and variants; 0 when it is not in the list.
  static int removeModel(const void* handle);
  static int getObjectDimensions(const void* handle, float& dx, float& dy, float& dz);
  static ModelRecord* find(const void* handle);
  static ModelRecord* head();
  static int modelCount();
  static void updateUnlitedObjectsColors(int nightMode);

  // The world matrix of a display record in device space (for row vectors); a root faces its
  // heading, a child's heading is relative to its parent.
  static kov::platform::device3d::Matrix4 worldMatrix(const DisplayRecord& record, bool root);
  // Sets the record's matrix on the device (a record without a parent id is a root).
  static int setWorldTransform(const DisplayRecord& record);
  static int drawModel(const DisplayRecord& record);
  static int drawModel(const ModelRecord& model);
  // Clears the current viewport (target and depth).
  static int clearViewport();

  static kov::platform::device3d::Handle defaultMaterial();
};
