// The in-memory model a model file becomes before the object layer turns it into device
// geometry: a tree of named frames, each with its local transform and its meshes; a mesh is
// a list of groups, one per material, each with its own vertices and triangles. The .x and
// .pfr readers both produce it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device3d/types.h"

struct MeshMaterial {
  std::uint32_t colour = 0xFFFFFFFF;  // 0xAARRGGBB face colour
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  std::string texture;  // file name of the group's texture; empty for none
  std::uint32_t quality = 0;
};

struct MeshVertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float u = 0, v = 0;
  std::uint32_t colour = 0xFFFFFFFF;
};

struct MeshGroup {
  std::vector<MeshVertex> vertices;
  std::vector<std::array<std::uint16_t, 3>> triangles;
  MeshMaterial material;
};

struct MeshData {
  std::vector<MeshGroup> groups;
};

struct FrameData {
  std::string name;
  kov::platform::device3d::Matrix4 transform;  // local, for row vectors
  std::vector<MeshData> visuals;
  std::vector<FrameData> children;
};

// Limits every reader keeps: what a group's 16-bit indices can address, and how deep frames
// may nest before a file is taken as hostile.
inline constexpr std::size_t kMaxGroupVertices = 65535;
inline constexpr int kMaxFrameDepth = 32;
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kMaxTextureNameLength = 259;

// The smallest box around every vertex of the frame's meshes (its own, not its children's);
// false when it has none.
bool meshBounds(const MeshData& mesh, float minimum[3], float maximum[3]);
void scaleMesh(MeshData& mesh, float scale);
