// Readers of the two model file formats the object layer loads (docs/models.md describes
// both): the text DirectX .x subset (frames, meshes with normals, texture coordinates,
// vertex colours and materials) and the program's own binary .pfr meshes. Both take hostile
// bytes: every count is checked against what is left of the file before anything is
// allocated, names are bounded, nesting is limited, and a bad file gives false with a
// diagnostic naming what was wrong.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "objects/layer/model_data.h"

// The whole file as a root frame: top-level meshes are the root's visuals, top-level frames
// its children.
bool readXModel(std::span<const std::uint8_t> bytes, FrameData& root, std::string& error);

// The .pfr file as one frame (its matrix, one visual per mesh). The texture names are
// already unshifted.
bool readPfrModel(std::span<const std::uint8_t> bytes, FrameData& frame, std::string& error);

// Every mesh of the tree merged into one, each placed by the transforms of the frames above
// it (what loading a whole .x file as one mesh gives).
MeshData flattenFrames(const FrameData& root);
