/*
 * Turns mesh files into model records that can be drawn, keeps the records in one list shared by
 * the whole process, and draws, copies, measures and removes them by handle. Loading runs from
 * file bytes to a parsed mesh, which is scaled and measured, split into groups with textures and
 * device materials, and linked into the list last. A handle is the record's address, and the
 * methods that take one look it up among the live records before using it. The first Clumps object
 * sets up the shared state and the default material, and the last one to go releases what is left.
 * The device therefore has to be ready before the first object is made. Drawing uses whatever
 * world transform was set before it.
 */
#include "objects/layer/clumps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

#include "objects/layer/device_errors.h"
#include "objects/layer/model_readers.h"
#include "objects/layer/model_rotation.h"
#include "objects/layer/render_state_cache.h"
#include "objects/layer/tracked_alloc.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/trace.h"

using kov::platform::traceFormat;
using kov::platform::traceMessage;

namespace {

// The texture that stands in for a group's missing texture under the plain-texture setting:
// the first texture registered without alpha, while it is opaque. A keyed one (a sprite frame
// on its cyan ground, a picture with holes) would cut the group away wherever the group's
// vertices sample a keyed texel, and untextured vertices all sample its corner.
std::uint32_t opaquePlainTexture() {
  const TextureModuleState& t = textureState();
  if (!t.firstNonAlphaHandle) return 0;
  for (const auto& record : t.records) {
    if (!record || record->immediate != t.firstNonAlphaHandle) continue;
    const kov::platform::Surface* surface = record->surface.get();
    // A colour key or either of the two formats with alpha bits can make texels see-through, so
    // such a surface is refused. The caller then gets 0, and the group is drawn without a texture.
    const bool opaque = surface && !surface->colorKey() && surface->format() != kov::platform::PixelFormat::ARGB1555 &&
                        surface->format() != kov::platform::PixelFormat::ARGB4444;
    return opaque ? t.firstNonAlphaHandle : 0;
  }
  return 0;
}

constexpr int kMaxFragmentFaces = 40;
// A marker, not a colour to show: a material of exactly this value becomes opaque white and its
// triangles are emitted in both windings.
constexpr std::uint32_t kDoubleSidedColour = 0xFFFF00FF;
// An unlit model loaded at night starts with the AtLoad shade and takes the other night shade at
// the next updateUnlitedObjectsColors call.
constexpr std::uint32_t kUnlitDay = 0xFFDCDCDC, kUnlitNightAtLoad = 0xFF282850, kUnlitNight = 0xFF1E1E41;
constexpr std::uint32_t kShadowColour = 0x64141414;  // the default material: (20, 20, 20), alpha 100

// The material dictionary: every device material a model made, so that what is left at
// shutdown can be reported and released.
struct MaterialDict {
  std::vector<kov::platform::device3d::Handle> entries;
  void add(kov::platform::device3d::Handle h) { entries.push_back(h); }
  // Only handles still listed reach the device, so releasing the same handle twice, or one never
  // added, does nothing.
  void release(kov::platform::device3d::Handle h) {
    const auto it = std::find(entries.begin(), entries.end(), h);
    if (it == entries.end()) return;
    entries.erase(it);
    if (kov::platform::device3d::Device3D* device = deviceState().device.get()) device->releaseMaterial(h);
  }
};

// One instance serves every Clumps object. The list from head and the set of live addresses
// describe the same records, so code that changes one must change the other.
struct ClumpsState {
  int referenceCount = 0;
  // True only when the constructor began the scene itself, so that the destructor does not end a
  // scene somebody else opened.
  bool sceneOpen = false;
  std::string folder;
  ModelRecord* head = nullptr;
  // The records of the list, so that checking a handle costs the same however many models
  // are loaded (a frame checks each drawn record's handle several times).
  std::unordered_set<const void*> live;
  kov::platform::device3d::Handle defaultMaterial = 0;
  MaterialDict dictionary;
};

ClumpsState& clumps() {
  static ClumpsState state;
  return state;
}

bool beginsWith(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

bool containsBC(const std::string& name) {
  for (const char* bc : {"_BC", "_bC", "_Bc", "_bc"})
    if (name.find(bc) != std::string::npos) return true;
  return false;
}

// The result keeps its dot: "a.b.x" gives ".x", and a name without a dot gives an empty string.
std::string extensionOf(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  return dot == std::string::npos ? std::string() : file.substr(dot);
}

// The folder a model's file and textures are taken from.
std::string modelFolder(const std::string& folder) {
  // An empty folder means the base folder, one with a colon is taken as a full path, and anything
  // else is appended to the base. No separator is put in between, so each part has to bring its
  // own.
  if (folder.empty()) return clumps().folder;
  if (folder.find(':') != std::string::npos) return folder;
  return clumps().folder + folder;
}

// A model's textures are found in its own folder; the texture module's folder is restored
// afterwards, so animations keep being found in the objects folder.
class TextureFolder {
 public:
  // The initialiser copies the old folder before the body replaces it; the destructor then
  // restores it on every way out of the scope, early returns included.
  explicit TextureFolder(const std::string& folder) : _saved(textureState().folder) { Texture::setFolder(folder); }
  ~TextureFolder() { Texture::setFolder(_saved); }
  TextureFolder(const TextureFolder&) = delete;
  TextureFolder& operator=(const TextureFolder&) = delete;

 private:
  std::string _saved;
};

std::optional<std::vector<std::uint8_t>> readModelFile(const std::string& path) {
  return kov::platform::readFileBytes(kov::platform::resolvePath(path));
}

void link(ModelRecord* model) {
  model->next = clumps().head;
  clumps().head = model;
  clumps().live.insert(model);
}

bool unlink(ModelRecord* model) {
  // Walks by the address of each link rather than by record, so the head is taken out the same way
  // as a record in the middle. The record itself is not freed.
  for (ModelRecord** p = &clumps().head; *p; p = &(*p)->next)
    if (*p == model) {
      *p = model->next;
      model->next = nullptr;
      clumps().live.erase(model);
      return true;
    }
  return false;
}

// Releases what the record holds on the device (textures once each, materials) and frees it.
void freeModel(ModelRecord* model) {
  std::vector<std::uint32_t> released;
  for (PrimitiveGroup& g : model->groups) {
    // A nonzero textureRecord means that the group holds a user of that texture. Groups that
    // merely share a texture loaded by an earlier group leave it 0 and release nothing.
    if (g.textureRecord && std::find(released.begin(), released.end(), g.textureRecord) == released.end()) {
      released.push_back(g.textureRecord);
      Texture::releaseByImmediateHandle(Texture::immediateHandleOf(g.textureRecord));
    }
    // The default material is shared by all the shadows and belongs to the Clumps state, so it
    // must outlive any one model.
    if (g.material && g.material != clumps().defaultMaterial) clumps().dictionary.release(g.material);
  }
  // The cache may still name a handle that was just released; forgetting it makes the next draw
  // set its texture and material anew.
  renderStateCache().forgetTextureAndMaterial();
  delete model;
}

bool setName(ModelRecord& model, const std::string& name) {
  // The limit counts the closing zero, so the longest name accepted has kModelNameLength - 1
  // characters. A longer name is refused, not cut.
  if (name.size() >= kModelNameLength) {
    traceFormat("Model name %s longer than %zu characters", name.c_str(), kModelNameLength - 1);
    return false;
  }
  std::memcpy(model.name, name.c_str(), name.size() + 1);
  return true;
}

kov::platform::device3d::Handle createMaterial(const kov::platform::device3d::MaterialData& data) {
  kov::platform::device3d::Device3D* device = deviceState().device.get();
  if (!device) return 0;
  kov::platform::device3d::Handle h = 0;
  if (!KOV_D3D_OK(device->createMaterial(h))) return 0;
  // A material enters the dictionary only once its data is set. One that cannot be filled is
  // released here, and the caller sees 0 as for any other failure.
  if (!KOV_D3D_OK(device->setMaterial(h, data))) {
    device->releaseMaterial(h);
    return 0;
  }
  clumps().dictionary.add(h);
  return h;
}

kov::platform::device3d::Vertex litVertex(const MeshVertex& v, bool mirrorV) {
  return {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, mirrorV ? 1.0f - v.v : v.v};
}

// Greedy fragments of at most 40 faces: a fragment starts with the first face not taken and
// one pass over the later faces adds each that shares a vertex with it.
std::vector<Fragment> makeFragments(const MeshGroup& group) {
  std::vector<Fragment> out;
  const std::size_t faces = group.triangles.size();
  std::vector<bool> taken(faces, false);
  // Holds the number of the last fragment that took each vertex. As the numbers differ between
  // fragments, the array needs no clearing when a new one starts. Triangle indices must be below
  // the vertex count, since they index this array directly.
  std::vector<int> inFragment(group.vertices.size(), -1);
  for (std::size_t first = 0; first < faces; ++first) {
    if (taken[first]) continue;
    const int id = static_cast<int>(out.size());
    std::vector<std::size_t> members{first};
    taken[first] = true;
    for (std::uint16_t i : group.triangles[first]) inFragment[i] = id;
    // The single pass does not go back. With faces (0,1,2), (3,4,5), (2,3,6), the first fragment
    // skips the second face, takes the third through vertex 2, and leaves the second to start a
    // fragment of its own although they now share vertex 3.
    for (std::size_t f = first + 1; f < faces && members.size() < kMaxFragmentFaces; ++f) {
      if (taken[f]) continue;
      const auto& t = group.triangles[f];
      if (inFragment[t[0]] != id && inFragment[t[1]] != id && inFragment[t[2]] != id) continue;
      taken[f] = true;
      members.push_back(f);
      for (std::uint16_t i : t) inFragment[i] = id;
    }
    Fragment fragment;
    // Maps a vertex of the group to its place in this fragment, -1 while not copied. A vertex used
    // by several fragments is copied into each of them. With at most 40 faces there are at most
    // 120 vertices, so 16-bit indices are enough.
    std::vector<int> local(group.vertices.size(), -1);
    for (std::size_t f : members)
      for (std::uint16_t i : group.triangles[f])
        if (local[i] < 0) {
          local[i] = static_cast<int>(fragment.vertices.size());
          fragment.vertices.push_back(litVertex(group.vertices[i], false));
        }
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const kov::platform::device3d::Vertex& v : fragment.vertices) {
      fragment.centre[0] += v.x, fragment.centre[1] += v.y, fragment.centre[2] += v.z;
      const float p[3] = {v.x, v.y, v.z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    // The centre is the mean of the vertices, not the middle of the box. A fragment has at least
    // the face it started with, so the divisor is not zero.
    for (float& c : fragment.centre) c /= static_cast<float>(fragment.vertices.size());
    for (kov::platform::device3d::Vertex& v : fragment.vertices) v.x -= fragment.centre[0], v.y -= fragment.centre[1], v.z -= fragment.centre[2];
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    // Half the diagonal of the bounding box: sides of 3, 4 and 0 give 2.5. Moving the vertices to
    // the centre does not matter here, as only differences of the bounds are used.
    fragment.radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
    for (std::size_t f : members) {
      const auto& t = group.triangles[f];
      const std::uint16_t a = static_cast<std::uint16_t>(local[t[0]]), b = static_cast<std::uint16_t>(local[t[1]]),
                          c = static_cast<std::uint16_t>(local[t[2]]);
      // Each face is stored in both windings, so that a fragment shows from either side whatever
      // the culling. Forty faces make 240 indices.
      fragment.indices.insert(fragment.indices.end(), {a, b, c, a, c, b});
    }
    out.push_back(std::move(fragment));
  }
  return out;
}

// Turns one mesh into the record's device groups.
bool fillPrimitiveData(ModelRecord& model, const MeshData& mesh) {
  const DeviceState& device = deviceState();
  // The kind of model comes from its name, so the name must be set before this runs. The prefixes
  // are matched with their case: "LT_" draws points, "UL_" draws triangles in a fixed colour, and
  // all others are lit by the device.
  if (beginsWith(model.name, "LT_")) {
    model.flags |= kModelLights;
    model.fillMode = kov::platform::device3d::kFillPoint;
  } else {
    if (beginsWith(model.name, "UL_")) model.flags |= kModelUnlit;
    model.fillMode = kov::platform::device3d::kFillSolid;
  }
  const bool points = (model.flags & kModelLights) != 0, unlit = (model.flags & kModelUnlit) != 0;
  model.vertexType = points || unlit ? kVertexTypePrelit : kVertexTypeLit;
  // Checked before any texture or material is made, as the per-group arrays of the record are
  // filled by group number further down.
  if (mesh.groups.size() > kMaxModelGroups) {
    traceFormat("Can't handle more then %d groups.", kMaxModelGroups);
    return false;
  }
  const bool night = device.settings.word(ObjectsLayerSettings::kNightMode) != 0;
  std::vector<std::pair<std::string, std::uint32_t>> textures;  // loaded once per model
  std::vector<std::vector<Fragment>> fragments;
  for (const MeshGroup& source : mesh.groups) {
    PrimitiveGroup g;
    int mirrorV = 0, thirdFlag = 0;
    if (!source.material.texture.empty()) {
      const auto known = std::find_if(textures.begin(), textures.end(),
                                      [&](const auto& t) { return t.first == source.material.texture; });
      std::uint32_t handle = 0;
      if (known != textures.end()) {
        handle = known->second;
      } else {
        std::string name = source.material.texture;
        Texture::loadTexture(name, handle);
        if (!handle) traceFormat("Texture %s of model %s not loaded", source.material.texture.c_str(), model.name);
        // A failed load is remembered too, with handle 0, so a missing texture used by ten groups
        // is tried and reported once.
        textures.emplace_back(source.material.texture, handle);
        // Only the group that loaded the texture keeps the record handle. Later groups copy just
        // the device handle, which keeps the release in freeModel to one per load.
        g.textureRecord = handle;
      }
      if (handle) {
        g.texture = Texture::immediateHandleOf(handle);
        g.transparent = Texture::transparencyOf(handle);
        thirdFlag = Texture::flagWordOf(handle) & 1;
      }
    }
    std::uint32_t colour = source.material.colour;
    float emissive[3] = {source.material.emissive[0], source.material.emissive[1], source.material.emissive[2]};
    const bool doubleSided = colour == kDoubleSidedColour;
    if (doubleSided) {
      colour = 0xFFFFFFFF;
      // 0.02 lies above the 0.01 threshold used below, so these groups get a faint glow of 0.02 *
      // 0.7 = 0.014 and not the much stronger default.
      emissive[0] = emissive[1] = emissive[2] = 0.02f;
    }
    // When the texture's lowest flag bit is set, a see-through material colour is made opaque:
    // 0x80FFFFFF becomes 0xFFFFFFFF.
    if ((colour >> 24) < 255 && thirdFlag) colour |= 0xFF000000;
    const float r = ((colour >> 16) & 0xFF) / 255.0f, gg = ((colour >> 8) & 0xFF) / 255.0f, b = (colour & 0xFF) / 255.0f,
                a = (colour >> 24) / 255.0f;
    kov::platform::device3d::MaterialData m;
    m.diffuse = {r, gg, b, a};
    m.ambient = {r * 0.8f, gg * 0.8f, b * 0.8f, a};
    // One component at 0.01 or more is enough to keep the mesh's own emissive colour. Otherwise
    // the group gets a grey one, so that it does not go black where no light falls.
    if (emissive[0] >= 0.01f || emissive[1] >= 0.01f || emissive[2] >= 0.01f) {
      m.emissive = {emissive[0] * 0.7f, emissive[1] * 0.7f, emissive[2] * 0.7f, 1};
    } else {
      const float e = device.separateDevice ? 0.25f : 0.4f;
      m.emissive = {e, e, e, 1};
    }
    m.specular = {source.material.specular[0], source.material.specular[1], source.material.specular[2], 1};
    m.power = source.material.power;
    m.texture = g.texture;
    m.rampSize = 16;
    g.material = createMaterial(m);
    if (!g.material) {
      // The unfinished group is stored before failing, because it may already hold a texture that
      // freeModel has to release.
      model.groups.push_back(std::move(g));
      return false;
    }

    // Kept in the order of the mesh, one entry per group, so that the sort below can still find
    // which fragments belong to which group.
    fragments.push_back(makeFragments(source));
    // Point groups get vertices in the material's colour but no indices; drawModel sends them as a
    // point list.
    if (points) {
      for (const MeshVertex& v : source.vertices) g.prelit.push_back({v.x, v.y, v.z, colour, 0xFF000000, v.u, v.v});
    } else {
      if (unlit) {
        for (const MeshVertex& v : source.vertices)
          g.prelit.push_back({v.x, v.y, v.z, night ? kUnlitNightAtLoad : kUnlitDay, 0xFF000000, v.u,
                              mirrorV ? 1.0f - v.v : v.v});
      } else {
        for (const MeshVertex& v : source.vertices) g.lit.push_back(litVertex(v, mirrorV != 0));
      }
      for (const auto& t : source.triangles) {
        g.indices.insert(g.indices.end(), {t[0], t[1], t[2]});
        // The second triangle runs the other way round: (0,1,2) is stored as 0,1,2,0,2,1, so one
        // of the two survives back-face culling from each side.
        if (doubleSided) g.indices.insert(g.indices.end(), {t[0], t[2], t[1]});
      }
    }
    model.groups.push_back(std::move(g));
  }
  // Transparent groups are drawn after the opaque ones.
  std::vector<std::size_t> order(model.groups.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The sort is stable and works on positions. With the first of three groups transparent the
  // order becomes 1, 2, 0, and the fragments for new group 0 are then taken from old place 1.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return model.groups[x].transparent < model.groups[y].transparent; });
  std::vector<PrimitiveGroup> sorted;
  for (std::size_t i : order) sorted.push_back(std::move(model.groups[i]));
  model.groups = std::move(sorted);
  model.groupCount = static_cast<std::uint16_t>(model.groups.size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    model.groupTexture[i] = model.groups[i].texture;
    model.groupMaterialHandle[i] = model.groups[i].material;
    model.groupFragments[i] = std::move(fragments[order[i]]);
    // Only the counter is capped to its 16 bits; the vector keeps every fragment.
    model.groupFragmentCount[i] = static_cast<std::uint16_t>(std::min<std::size_t>(model.groupFragments[i].size(), 65535));
    total += model.groupFragments[i].size();
  }
  model.fragmentCount = static_cast<std::uint16_t>(std::min<std::size_t>(total, 65535));
  return true;
}

void measure(MeshData& mesh, float scale, float extents[3]) {
  // Scales the mesh in place, so the extents are those of the scaled model and the caller goes on
  // with scaled vertices.
  scaleMesh(mesh, scale);
  float lo[3], hi[3];
  bool ok = meshBounds(mesh, lo, hi);
  if (!ok) traceMessage("GetBox failed");
  for (int i = 0; i < 3; ++i) extents[i] = ok ? hi[i] - lo[i] : 100.0f;
  // One side above 10000 replaces all three, so 20000 by 5 by 5 is reported as 100 by 100 by 100.
  // The mesh itself is left as it is.
  if (extents[0] > 10000 || extents[1] > 10000 || extents[2] > 10000) extents[0] = extents[1] = extents[2] = 100.0f;
}

// A new record of one mesh, put at the head of the list.
ModelRecord* modelFromMesh(const std::string& name, MeshData mesh, float scale, int tag) {
  auto* model = new ModelRecord;
  // The name goes in first because fillPrimitiveData reads it. At this point the record holds
  // nothing on the device, so a plain delete is enough.
  if (!setName(*model, name)) {
    delete model;
    return nullptr;
  }
  float extents[3];
  measure(mesh, scale, extents);
  if (!fillPrimitiveData(*model, mesh)) {
    // The failed record may own textures and materials already. It was never linked, so freeModel
    // can be called without unlink.
    freeModel(model);
    return nullptr;
  }
  model->extentX = extents[0], model->extentY = extents[1], model->extentZ = extents[2];
  model->scale = scale;
  model->tag = tag;
  model->mainModel = model;
  if (containsBC(name)) model->flags |= kModelMarkedBC;
  // Linked as the last step, so a record whose groups could not be built is never found by handle.
  link(model);
  return model;
}

// One mesh file as a model; null with its diagnostic when it cannot be read.
ModelRecord* loadMeshFile(const std::string& folder, const std::string& fileName, float scale, int tag) {
  if (fileName.empty()) {
    traceMessage("You must specify file name");
    return nullptr;
  }
  const std::string ext = extensionOf(fileName);
  if (ext.empty()) {
    traceFormat("FileName %s has no extension.", fileName.c_str());
    return nullptr;
  }
  // Accepts finite scales above 0 and up to 10000. Zero has to be kept out, as the size traced at
  // the end is divided by the scale.
  if (!std::isfinite(scale) || !(scale > 0) || scale > 1e4f) {
    traceFormat("Scale of %s out of range", fileName.c_str());
    return nullptr;
  }
  const std::string directory = modelFolder(folder);
  // Has to stay alive until the function returns: the textures are loaded later, inside
  // modelFromMesh, and are looked for in this folder.
  const TextureFolder textures(directory);
  const std::string path = directory + fileName;
  MeshData mesh;
  if (strncasecmp(ext.c_str(), ".pfr", 4) == 0 && ext.size() == 4) {
    const auto bytes = readModelFile(path);
    if (!bytes) {
      traceFormat("Can't open %s for input", path.c_str());
      return nullptr;
    }
    FrameData frame;
    std::string error;
    if (!readPfrModel(*bytes, frame, error)) {
      traceFormat("Mesh load error %s: %s", fileName.c_str(), error.c_str());
      return nullptr;
    }
    // Unlike an .x file, whose frames are merged into one mesh, a .pfr file is accepted only with
    // exactly one visual.
    if (frame.visuals.size() != 1) {
      traceFormat("Cannot fillPrimitiveDataFromFrame. NumVisuals = %zu ", frame.visuals.size());
      return nullptr;
    }
    mesh = std::move(frame.visuals[0]);
  } else if (strncasecmp(ext.c_str(), ".x", 2) == 0) {
    // Only the dot and the first letter were compared, without case, so ".X" and longer extensions
    // beginning with x are read as this format too.
    const auto bytes = readModelFile(path);
    FrameData root;
    // Preset because the reader is not called when the file has no bytes to give, and the trace
    // below still needs a reason.
    std::string error = "file not found";
    if (!bytes || !readXModel(*bytes, root, error)) {
      traceFormat("Mesh load error %s: %s", fileName.c_str(), error.c_str());
      return nullptr;
    }
    mesh = flattenFrames(root);
  } else {
    traceFormat("Can't deal with extension %s at file %s", ext.c_str(), fileName.c_str());
    return nullptr;
  }
  ModelRecord* model = modelFromMesh(fileName, std::move(mesh), scale, tag);
  // Dividing by the scale gives the size in the file's own units: an extent of 50 at scale 0.5 is
  // traced as 100.
  if (model)
    traceFormat("Mesh file %s: Scale=%8.3f  1:1 Diameter=%8.3f", fileName.c_str(), static_cast<double>(scale),
                static_cast<double>(std::max(model->extentX, model->extentY) / scale));
  return model;
}

// The medium and low variants of a name holding "_h": the same folder, "_m" / "_l", ".x".
void loadVariants(ModelRecord& model, const std::string& folder, const std::string& fileName, float scale, int tag) {
  // Both start as the model itself, so code that picks a level of detail finds a usable record
  // even when there are no variants.
  model.mediumModel = &model;
  model.lowModel = &model;
  const std::size_t dot = fileName.rfind('.');
  const std::string stem = fileName.substr(0, dot);
  // The last "_h" counts, wherever it stands: "ship_h.x" asks for "ship_m.x" and "ship_l.x", and
  // "ship_h2.x" for "ship_m2.x". The case must match, and the variants are .x files even when the
  // main model is a .pfr.
  const std::size_t h = stem.rfind("_h");
  if (h == std::string::npos) return;
  ModelRecord* variants[2] = {nullptr, nullptr};
  const char* suffixes[2] = {"_m", "_l"};
  for (int i = 0; i < 2; ++i) {
    std::string name = stem;
    name.replace(h, 2, suffixes[i]);
    variants[i] = loadMeshFile(folder, name + ".x", scale, tag);
    if (variants[i]) variants[i]->mainModel = &model;
  }
  if (variants[0]) model.mediumModel = variants[0];
  // A missing low variant falls back to the medium one, which is the model itself when that is
  // missing too. Neither loss makes the load fail.
  model.lowModel = variants[1] ? variants[1] : model.mediumModel;
}

// One group merging the opaque geometry of the variant, flat on the ground, in the
// default material's colour. Corners that fall on the same ground point are one vertex: a
// box's six corners above each other become one, and its walls triangles with a corner
// given twice, which the device passes over without a vertex of theirs to light.
ModelRecord* makeShadow(const ModelRecord& from, const ModelRecord& owner) {
  auto* shadow = new ModelRecord;
  // The suffix has 8 characters and the owner's name is cut to kModelNameLength - 10, so the
  // result always fits and setName cannot refuse it.
  std::string name = std::string(owner.name).substr(0, kModelNameLength - 10) + "__Shadow";
  setName(*shadow, name);
  shadow->flags = kModelShadow;
  shadow->fillMode = kov::platform::device3d::kFillSolid;
  shadow->vertexType = kVertexTypePrelit;
  PrimitiveGroup g;
  g.material = clumps().defaultMaterial;
  // The corners of the groups taken one after the other, each as the vertex it became, and
  // the groups' indices into that sequence.
  std::unordered_map<std::uint64_t, std::uint16_t> atPoint;  // the bits of x and z
  std::vector<std::uint16_t> vertexOf;
  std::vector<std::uint16_t> corners;
  for (const PrimitiveGroup& source : from.groups) {
    if (source.transparent) continue;
    const std::size_t count = from.vertexType == kVertexTypeLit ? source.lit.size() : source.prelit.size();
    // The limit is applied to the corners before merging. The first group that would pass it ends
    // the loop, and the shadow is made from the groups taken so far.
    if (vertexOf.size() + count > kMaxGroupVertices) break;
    const auto base = static_cast<std::uint16_t>(vertexOf.size());
    for (std::size_t i = 0; i < count; ++i) {
      const float x = from.vertexType == kVertexTypeLit ? source.lit[i].x : source.prelit[i].x;
      const float z = from.vertexType == kVertexTypeLit ? source.lit[i].z : source.prelit[i].z;
      // Points are equal only when their bits are: (1, 0, 2) and (1, 5, 2) share one key as height
      // is ignored, while 0.0 and -0.0 give two.
      const std::uint64_t key = std::uint64_t{std::bit_cast<std::uint32_t>(x)} << 32 | std::bit_cast<std::uint32_t>(z);
      const auto [at, added] = atPoint.try_emplace(key, static_cast<std::uint16_t>(g.prelit.size()));
      if (added) g.prelit.push_back({x, 0.05f, z, kShadowColour, 0xFF000000, 0, 0});
      vertexOf.push_back(at->second);
    }
    // Shifts the index from its group to the joint sequence: with 8 corners before this group,
    // index 3 becomes corner 11, and vertexOf[11] later names the merged vertex.
    for (std::uint16_t i : source.indices) corners.push_back(static_cast<std::uint16_t>(base + i));
  }
  // A corner past them all stays past every vertex.
  for (std::uint16_t c : corners) g.indices.push_back(c < vertexOf.size() ? vertexOf[c] : std::uint16_t{0xFFFF});
  shadow->groups.push_back(std::move(g));
  shadow->groupCount = 1;
  shadow->groupMaterialHandle[0] = clumps().defaultMaterial;
  shadow->extentX = from.extentX, shadow->extentY = from.extentY, shadow->extentZ = 0.1f;
  shadow->scale = from.scale;
  shadow->tag = 1;
  // Pointing at itself keeps removeModel from following a shadow into any other record.
  shadow->mainModel = shadow->mediumModel = shadow->lowModel = shadow;
  link(shadow);
  return shadow;
}

}  // namespace

void* ModelRecord::operator new(std::size_t bytes) {
  void* memory = trackedAlloc(__FILE__, __LINE__, bytes);
  // Throws where the allocator gives null, so the code that creates records need not test the
  // result of new.
  if (!memory) throw std::bad_alloc();
  return memory;
}
void ModelRecord::operator delete(void* memory) { trackedFree(__FILE__, __LINE__, memory); }

Clumps::Clumps(const std::string& folder) : Texture(folder) {
  ClumpsState& c = clumps();
  // Later objects only raise the count: the folder and default material set by the first stay in
  // force for the models.
  if (c.referenceCount++ > 0) return;
  DeviceState& s = deviceState();
  if (!s.ready || !s.device) {
    traceMessage("Device not initialized.");
    return;
  }
  if (!s.device->inScene() && kov::platform::device3d::succeeded(s.device->beginScene())) c.sceneOpen = true;
  c.folder = folder;
  c.head = nullptr;
  c.live.clear();
  c.dictionary.entries.clear();
  kov::platform::device3d::MaterialData m;
  m.diffuse = m.ambient = {20 / 255.0f, 20 / 255.0f, 20 / 255.0f, 100 / 255.0f};
  m.rampSize = 1;
  c.defaultMaterial = 0;
  // Not entered in the dictionary, so the destructor releases it on its own and does not report it
  // as a leak.
  if (KOV_D3D_OK(s.device->createMaterial(c.defaultMaterial))) s.device->setMaterial(c.defaultMaterial, m);
}

Clumps::~Clumps() {
  ClumpsState& c = clumps();
  if (--c.referenceCount > 0) return;
  c.referenceCount = 0;
  // Variants, shadows and parts are in this list themselves, so each is freed when its turn comes.
  // Calling removeModel here would follow the links between them as well. The Texture base is
  // destroyed after this body, so textures can still be released.
  while (ModelRecord* model = c.head) {
    traceFormat("Clumps leak %s", model->name);
    c.head = model->next;
    c.live.erase(model);
    freeModel(model);
  }
  kov::platform::device3d::Device3D* device = deviceState().device.get();
  // Runs after the models have given back theirs, so what remains has no owner. The device is
  // called directly because the dictionary's own release would erase entries from the vector being
  // walked.
  for (kov::platform::device3d::Handle h : c.dictionary.entries) {
    traceFormat("Material leak %u", h);
    if (device) device->releaseMaterial(h);
  }
  c.dictionary.entries.clear();
  if (device && c.defaultMaterial) device->releaseMaterial(c.defaultMaterial);
  c.defaultMaterial = 0;
  if (c.sceneOpen && device && device->inScene()) device->endScene();
  c.sceneOpen = false;
  renderStateCache().forgetTextureAndMaterial();
}

kov::platform::device3d::Handle Clumps::defaultMaterial() { return clumps().defaultMaterial; }

ModelRecord* Clumps::head() { return clumps().head; }

// Counts every linked record, so variants, shadows, parts and burned copies are included.
int Clumps::modelCount() {
  int n = 0;
  for (ModelRecord* m = clumps().head; m; m = m->next) ++n;
  return n;
}

ModelRecord* Clumps::find(const void* handle) {
  // The address is looked up without being read, so a handle of a removed model can be tested. It
  // may match again once a new record is given the same address, so callers should drop handles on
  // removal.
  if (!handle || !clumps().live.count(handle)) return nullptr;
  return static_cast<ModelRecord*>(const_cast<void*>(handle));
}

ModelRecord* Clumps::loadObject(const std::string& folder, const std::string& fileName, float scale, int tag) {
  ModelRecord* model = loadMeshFile(folder, fileName, scale, tag);
  if (!model) return nullptr;
  loadVariants(*model, folder, fileName, scale, tag);
  return model;
}

ModelRecord* Clumps::loadFrameObject(const std::string& folder, const std::string& fileName, int subpartCount,
                                     SubpartEntry* table, float scale) {
  const std::string ext = extensionOf(fileName);
  if (fileName.empty() || strncasecmp(ext.c_str(), ".x", 2) != 0) {
    traceMessage("create3DFrame can load only *.X files.");
    return nullptr;
  }
  if (!std::isfinite(scale) || !(scale > 0) || scale > 1e4f) {
    traceFormat("Scale of %s out of range", fileName.c_str());
    return nullptr;
  }
  if (subpartCount < 0 || (subpartCount > 0 && !table)) subpartCount = 0;
  // Cleared before the file is read, so after a failed read or an unmatched name the entry holds
  // null and not an old model.
  for (int i = 0; i < subpartCount; ++i) table[i].model = nullptr;
  const std::string directory = modelFolder(folder);
  const TextureFolder textures(directory);
  const auto bytes = readModelFile(directory + fileName);
  FrameData file;
  std::string error = "file not found";
  if (!bytes || !readXModel(*bytes, file, error)) {
    traceFormat("Frame load error %s: %s", fileName.c_str(), error.c_str());
    return nullptr;
  }
  // The file must have exactly one root frame with exactly one mesh. That mesh becomes the model,
  // and the frames below it give the parts and the marked points.
  if (file.children.size() != 1) {
    traceFormat("Frame file %s with %zu root frames.", fileName.c_str(), file.children.size());
    return nullptr;
  }
  FrameData& root = file.children[0];
  if (root.visuals.size() != 1) {
    traceFormat("Cannot fillPrimitiveDataFromFrame. NumVisuals = %zu ", root.visuals.size());
    return nullptr;
  }
  ModelRecord* model = modelFromMesh(fileName, std::move(root.visuals[0]), scale, 1);
  if (!model) return nullptr;

  bool rightSet = false, leftSet = false;
  for (FrameData& child : root.children) {
    // The fourth row of the matrix is the translation. It is multiplied by the same scale as the
    // vertices, so that the points stay in place on the scaled model.
    const float tx = child.transform.m[3][0] * scale, ty = child.transform.m[3][1] * scale,
                tz = child.transform.m[3][2] * scale;
    for (int i = 0; i < subpartCount; ++i) {
      SubpartEntry& entry = table[i];
      // The comparison stops at the size of the field, so a longer child name could match by its
      // beginning; the length test rules that out. Empty entries match nothing.
      if (entry.name[0] == '\0' || std::strncmp(entry.name, child.name.c_str(), sizeof entry.name) != 0 ||
          child.name.size() >= sizeof entry.name)
        continue;
      if (child.visuals.size() != 1) {
        traceFormat("Child %s with %zu visuals.", child.name.c_str(), child.visuals.size());
        // Ends only the search of the table for this child. The engine and gun names are still
        // tested after it, here and at the other breaks.
        break;
      }
      // The part's name begins with the main model's, so a "UL_" prefix or a "_BC" in that name
      // takes effect on the part too. The name has to fit as a whole, or the part is not made.
      ModelRecord* part = modelFromMesh(std::string(model->name) + "__" + child.name, std::move(child.visuals[0]), scale, 1);
      child.visuals.clear();
      if (!part) break;
      part->mainModel = part->mediumModel = part->lowModel = part;
      entry.model = part;
      // Changes from model axes to those of a display record, the reverse of the last step in
      // worldMatrix: (1, 2, 3) is stored as (-1, -3, 2), which worldMatrix turns back into (1, 2,
      // 3).
      entry.position[0] = -tx, entry.position[1] = -tz, entry.position[2] = ty;
      break;
    }
    for (int side = 0; side < 2; ++side) {
      const char* exact = side == 0 ? "x3ds_EngineR" : "x3ds_EngineL";
      const std::string numbered = std::string(exact) + "1";
      if (child.name != exact && child.name != numbered) continue;
      float* point = side == 0 ? model->rightEngine : model->leftEngine;
      bool& set = side == 0 ? rightSet : leftSet;
      // The first marker of a side only sets the point. A further one on that side counts as
      // another engine, and both sides add to the same count.
      if (!set) {
        point[0] = tx, point[1] = ty, point[2] = tz;
        set = true;
        continue;
      }
      model->engineCount = static_cast<std::uint8_t>(std::min(model->engineCount + 1, 255));
      // Must be taken before the next line moves the point. With "x3ds_EngineR1" at height 4 and
      // then "x3ds_EngineR" at height 1, the spacing is 3 and the point ends at height 1: the name
      // without a number wins in either order.
      model->engineSpacing = std::fabs(point[1] - ty);
      if (child.name == exact) point[0] = tx, point[1] = ty, point[2] = tz;
    }
    if (child.name == "x3ds_StationGun") model->gunPoint[0] = tx, model->gunPoint[1] = ty, model->gunPoint[2] = tz;
  }
  loadVariants(*model, folder, fileName, scale, 1);
  // The shadow is built from the medium variant, or the low one when there is no medium. A model
  // without variants gets no shadow.
  const ModelRecord* source = model->mediumModel != model ? model->mediumModel
                              : model->lowModel != model ? model->lowModel : nullptr;
  if (source) model->shadow = makeShadow(*source, *model);
  return model;
}

ModelRecord* Clumps::createBurnedCopy(const void* handle, float fraction) {
  ModelRecord* source = find(handle);
  if (!source || !std::isfinite(fraction)) {
    traceMessage("Object to createBurnedCopy corrupt.");
    return nullptr;
  }
  auto* copy = new ModelRecord;
  // Leaves room for the 12 characters of the suffix, so the name always fits.
  const std::string name = std::string(source->name).substr(0, kModelNameLength - 14) + "__BurnedCopy";
  setName(*copy, name);
  copy->flags = kModelBurned;
  copy->fillMode = kov::platform::device3d::kFillSolid;
  copy->vertexType = kVertexTypePrelit;
  // One step of the random shift. For an extent of 50 it is 0.005, so a shift of 100 steps moves a
  // vertex by 0.5, a hundredth of the model's size.
  const float spread = std::max(source->extentX, source->extentY) * 0.0001f;
  kov::platform::device3d::Device3D* device = deviceState().device.get();
  for (const PrimitiveGroup& from : source->groups) {
    PrimitiveGroup g;
    g.texture = from.texture;
    g.indices = from.indices;
    g.transparent = from.transparent;
    // The copy holds its own user of each texture and its own copy of each material.
    if (const TextureRecord* texture = from.textureRecord ? Texture::recordOf(from.textureRecord) : nullptr) {
      // Adds the user that freeModel gives back through textureRecord. With this the source can be
      // removed first without taking the texture from the copy.
      Texture::addUser(texture->name);
      g.textureRecord = texture->handle;
    }
    kov::platform::device3d::MaterialData data;
    if (device && kov::platform::device3d::succeeded(device->getMaterial(from.material, data))) g.material = createMaterial(data);
    const bool textured = from.texture != 0;
    const std::size_t count = source->vertexType == kVertexTypeLit ? from.lit.size() : from.prelit.size();
    for (std::size_t i = 0; i < count; ++i) {
      float x, y, z, u, v;
      if (source->vertexType == kVertexTypeLit) {
        const kov::platform::device3d::Vertex& s = from.lit[i];
        x = s.x, y = s.y, z = s.z, u = s.u, v = s.v;
      } else {
        const kov::platform::device3d::LitVertex& s = from.prelit[i];
        x = s.x, y = s.y, z = s.z, u = s.u, v = s.v;
      }
      std::uint32_t colour = 0xFFC8C8C8;
      // The fraction is the chance for each vertex: 0 burns none, 1 burns all, 0.5 about half.
      // Vertices of untextured groups stay light grey and unmoved. The indices are copied
      // unchanged, so faces that share a vertex stay joined when it moves.
      if (textured && static_cast<float>(kov::platform::randomNext() % 100) * 0.01f < fraction) {
        colour = 0xFF141414;
        x += static_cast<float>(kov::platform::randomNext() % 200 - 100) * spread;
        y += static_cast<float>(kov::platform::randomNext() % 200 - 100) * spread;
        z += static_cast<float>(kov::platform::randomNext() % 200 - 100) * spread;
      }
      g.prelit.push_back({x, y, z, colour, 0xFF000000, u, v});
    }
    copy->groups.push_back(std::move(g));
  }
  copy->groupCount = static_cast<std::uint16_t>(copy->groups.size());
  for (std::size_t i = 0; i < copy->groups.size(); ++i) {
    copy->groupTexture[i] = copy->groups[i].texture;
    copy->groupMaterialHandle[i] = copy->groups[i].material;
  }
  copy->extentX = source->extentX, copy->extentY = source->extentY, copy->extentZ = source->extentZ;
  copy->scale = source->scale;
  copy->tag = source->tag;
  copy->engineCount = source->engineCount;
  std::copy(source->rightEngine, source->rightEngine + 3, copy->rightEngine);
  std::copy(source->leftEngine, source->leftEngine + 3, copy->leftEngine);
  copy->engineSpacing = source->engineSpacing;
  std::copy(source->gunPoint, source->gunPoint + 3, copy->gunPoint);
  // The copy stands alone: it gets no variants, shadow or fragments of its source, and removing it
  // touches no other record.
  copy->mainModel = copy->mediumModel = copy->lowModel = copy;
  link(copy);
  return copy;
}

int Clumps::removeModel(const void* handle) {
  ModelRecord* model = find(handle);
  // Taken out of the list before anything linked to it is removed, so a link leading back here
  // finds no live record and cannot free it twice.
  if (!model || !unlink(model)) {
    traceMessage("Polygon object to remove currupted.");
    return 0;
  }
  // With an empty list no related record can be left. Otherwise the shadow goes first, then the
  // medium and low variants. Parts made by loadFrameObject are not followed, so the holder of the
  // subpart table has to remove them.
  if (clumps().head) {
    if (model->shadow && !(model->flags & kModelBurned) && find(model->shadow)) removeModel(model->shadow);
    ModelRecord* medium = model->mediumModel;
    ModelRecord* low = model->lowModel;
    if (medium && medium != model && find(medium)) removeModel(medium);
    // Low is often the same record as medium, which has just been freed. Comparing the addresses
    // and asking find again keeps it from being removed a second time.
    if (low && low != medium && low != model && find(low)) removeModel(low);
  }
  freeModel(model);
  return 1;
}

int Clumps::getObjectDimensions(const void* handle, float& dx, float& dy, float& dz) {
  const ModelRecord* model = find(handle);
  // On an unknown handle the three outputs keep their old values, so the caller must test the
  // result.
  if (!model) {
    traceMessage("Object to getObjectDimensions not found");
    return 0;
  }
  dx = model->extentX, dy = model->extentY, dz = model->extentZ;
  return 1;
}

void Clumps::updateUnlitedObjectsColors(int nightMode) {
  traceFormat("updateUnlitedObjectsColors: NightMode=%d", nightMode);
  // The colour is stored in the vertices, so this must be called when night mode changes;
  // drawModel does not look at the mode. Light points and shadows keep their own colours.
  const std::uint32_t colour = nightMode ? kUnlitNight : kUnlitDay;
  for (ModelRecord* m = clumps().head; m; m = m->next) {
    if (!(m->flags & (kModelUnlit | kModelBurned))) continue;
    for (PrimitiveGroup& g : m->groups)
      for (kov::platform::device3d::LitVertex& v : g.prelit) v.colour = colour;
  }
}

kov::platform::device3d::Matrix4 Clumps::worldMatrix(const DisplayRecord& r, bool root) {
  kov::platform::device3d::Matrix4 m;
  // An up vector of nearly zero means that the record holds angles. Otherwise its pitch, heading
  // and roll fields carry the x, y and z of a forward vector.
  const bool angles = std::fabs(r.upX) < 0.005f && std::fabs(r.upY) < 0.005f && std::fabs(r.upZ) < 0.005f;
  if (angles) {
    // A root object is turned by half a circle more than a child: heading 0 gives 3.14159 for the
    // root and 0 for the child.
    const float h = root ? 3.14159265f - r.heading : -r.heading;
    m = modelRotationZ(r.roll) * modelRotationX(-r.pitch) * modelRotationY(h);
  } else {
    // Both vectors change axes as the position does below, (x, y, z) to (-x, z, -y). Up (0, 0, 1)
    // becomes (0, 1, 0) and forward (0, 1, 0) becomes (0, 0, -1), which makes side (-1, 0, 0).
    // Nothing is normalised, so they must be of unit length and at right angles to avoid
    // stretching the model.
    kov::platform::device3d::Vector3 forward{-r.pitch, r.roll, -r.heading}, up{-r.upX, r.upZ, -r.upY};
    const kov::platform::device3d::Vector3 side{up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                            up.x * forward.y - up.y * forward.x};
    const kov::platform::device3d::Vector3 rows[3] = {side, up, forward};
    for (int i = 0; i < 3; ++i) m.m[i][0] = rows[i].x, m.m[i][1] = rows[i].y, m.m[i][2] = rows[i].z;
  }
  m.m[3][0] = -r.x, m.m[3][1] = r.z, m.m[3][2] = -r.y;
  return m;
}

int Clumps::setWorldTransform(const DisplayRecord& record) {
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  // A record without a parent counts as the root. The matrix is kept in the device state even if
  // the device then refuses it.
  s.world = worldMatrix(record, record.parentUniqueID == 0);
  return KOV_D3D_OK(s.device->setTransform(kov::platform::device3d::TransformKind::World, s.world)) ? 1 : 0;
}

int Clumps::drawModel(const DisplayRecord& record) {
  // Sets no transform, so setWorldTransform has to be called for the record first.
  const ModelRecord* model = find(record.handle);
  return model ? drawModel(*model) : 0;
}

int Clumps::drawModel(const ModelRecord& model) {
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  RenderStateCache& cache = renderStateCache();
  // The result is carried through the whole method: after the first failure no more states are set
  // and nothing more is drawn, and the error is reported once at the end.
  kov::platform::device3d::Result r = cache.setFillMode(static_cast<std::uint32_t>(model.fillMode));
  const std::uint32_t plainTexture = s.settings.word(ObjectsLayerSettings::kPlainTexture) != 0 ? opaquePlainTexture() : 0;
  const bool points = model.flags & kModelLights, flat = model.flags & (kModelUnlit | kModelShadow);
  for (const PrimitiveGroup& g : model.groups) {
    if (!kov::platform::device3d::succeeded(r)) break;
    const std::uint32_t texture = g.texture ? g.texture : plainTexture;
    r = cache.setMaterial(g.material);
    if (kov::platform::device3d::succeeded(r)) r = cache.setTexture(texture);
    if (kov::platform::device3d::succeeded(r)) r = cache.setDepthTest(s.depthSetting);
    // Points, unlit models and shadows are tested against the depth buffer but do not write to it,
    // so they cannot hide what is drawn after them.
    if (kov::platform::device3d::succeeded(r)) r = cache.setDepthWrites(points || flat ? 0 : s.depthSetting);
    if (!kov::platform::device3d::succeeded(r)) break;
    if (points) {
      if (!g.prelit.empty())
        r = s.device->drawPrimitive(kov::platform::device3d::PrimitiveType::PointList, std::span<const kov::platform::device3d::LitVertex>(g.prelit), kov::platform::device3d::kDrawWait);
    } else if (g.indices.empty()) {
      // Skips a group without triangles and goes on with the next; the result stays a success.
      continue;
    } else if (model.vertexType == kVertexTypePrelit) {
      r = s.device->drawIndexedPrimitive(kov::platform::device3d::PrimitiveType::TriangleList, std::span<const kov::platform::device3d::LitVertex>(g.prelit),
                                         std::span<const std::uint16_t>(g.indices), kov::platform::device3d::kDrawWait);
    } else {
      r = s.device->drawIndexedPrimitive(kov::platform::device3d::PrimitiveType::TriangleList, std::span<const kov::platform::device3d::Vertex>(g.lit),
                                         std::span<const std::uint16_t>(g.indices), kov::platform::device3d::kDrawWait);
    }
  }
  if (!KOV_D3D_OK(r)) return 0;
  return 1;
}

int Clumps::clearViewport() {
  DeviceState& s = deviceState();
  if (!s.device) return 0;
  // Clears colour and depth together, so that depths of the last frame cannot hide parts of the
  // new one.
  return KOV_D3D_OK(s.device->clear(s.mainViewport, kov::platform::device3d::kClearTarget | kov::platform::device3d::kClearZBuffer)) ? 1 : 0;
}
