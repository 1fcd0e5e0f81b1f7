/*
 * Builds a set of simple models from code and returns them as encoded files with their paths.
 * Small shape functions give bare meshes, withMaterial colours them and join merges them.
 * Aircraft, vehicles and the ship become a Model, which addModel turns into three files, while
 * buildings, weapons and pilots are encoded directly. Coordinates have y up, the front towards +z
 * and right-hand parts on +x. The frame names given to sub-parts and points are repeated in
 * demoFrameModels, so the two have to change together.
 */
#include "modelwriters/demo_models.h"

#include <cmath>

#include "texturewriters/texture_writers.h"

namespace modelwriters {

namespace {

constexpr float kPi = 3.14159265f;

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector too short to divide by gives straight up instead, so a degenerate quad gets a usable
// normal rather than a division by zero.
Vec3 unit(Vec3 a) {
  const float l = std::sqrt(dot(a, a));
  return l > 1e-9f ? Vec3{a.x / l, a.y / l, a.z / l} : Vec3{0, 1, 0};
}

Material material(const std::string& name, float r, float g, float b, const std::string& texture = {},
                  float shine = 0.2f) {
  Material m;
  m.name = name;
  m.r = r, m.g = g, m.b = b, m.a = 1;
  m.power = 8 + shine * 40;
  for (float& s : m.specular) s = shine;
  m.texture = texture;
  return m;
}

// One material for every face of the mesh.
Mesh withMaterial(Mesh mesh, const Material& m) {
  // Replaces the materials the mesh had and sizes faceMaterials to the faces present now. Call it
  // once the last face is added; around a join of parts with different materials it would
  // overwrite them all.
  mesh.materials = {m};
  mesh.faceMaterials.assign(mesh.faces.size(), 0);
  return mesh;
}

// A quad of its own four corners, its normal pointing away from inside.
void quad(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside) {
  Vec3 n = unit(cross(b - a, c - a));
  const Vec3 centre{(a.x + b.x + c.x + d.x) / 4, (a.y + b.y + c.y + d.y) / 4, (a.z + b.z + c.z + d.z) / 4};
  // Callers can list the corners in either turning direction, since the normal is flipped when it
  // points towards inside. Only the normal turns; the face keeps the corner order it was given.
  if (dot(n, centre - inside) < 0) n = {-n.x, -n.y, -n.z};
  const int base = static_cast<int>(mesh.positions.size());
  for (Vec3 p : {a, b, c, d}) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
  }
  mesh.uvs.insert(mesh.uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  mesh.faces.push_back({base, base + 1, base + 2, base + 3});
}

// Eight corners: the lower four (x-, z-), (x+, z-), (x+, z+), (x-, z+), then the upper four.
Mesh hexahedron(const Vec3 (&c)[8]) {
  // Each side gets four corners of its own, 24 vertices instead of 8, because a shared corner
  // could hold only one normal and the edges would shade as if rounded. Corner i + 4 must be the
  // upper partner of corner i, as the four side quads pair them that way.
  Mesh m;
  Vec3 inside{};
  // The average of the corners lies inside a convex solid, so quad can tell outward from inward.
  for (const Vec3& p : c) inside = inside + Vec3{p.x / 8, p.y / 8, p.z / 8};
  quad(m, c[0], c[1], c[2], c[3], inside);
  quad(m, c[4], c[5], c[6], c[7], inside);
  quad(m, c[0], c[1], c[5], c[4], inside);
  quad(m, c[1], c[2], c[6], c[5], inside);
  quad(m, c[2], c[3], c[7], c[6], inside);
  quad(m, c[3], c[0], c[4], c[7], inside);
  return m;
}

Mesh box(Vec3 lo, Vec3 hi) {
  const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                     {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  return hexahedron(c);
}

// A box whose section shrinks from the back (z0, half sizes w0, h0) to the front (z1, w1, h1).
Mesh taper(float z0, float w0, float h0, float z1, float w1, float h1, float yCentre = 0) {
  // The half heights are laid off on both sides of yCentre: 0.35 around 0.65 spans y 0.3 to 1.0.
  const Vec3 c[8] = {{-w0, yCentre - h0, z0}, {w0, yCentre - h0, z0}, {w1, yCentre - h1, z1}, {-w1, yCentre - h1, z1},
                     {-w0, yCentre + h0, z0}, {w0, yCentre + h0, z0}, {w1, yCentre + h1, z1}, {-w1, yCentre + h1, z1}};
  return hexahedron(c);
}

// A flat wing-like slab in the x-z plane at height y: the root chord (zr0..zr1) at x = xr,
// the tip chord (zt0..zt1) at x = xt, thickness t.
Mesh slab(float xr, float zr0, float zr1, float xt, float zt0, float zt1, float y, float t) {
  // The corner order starts at the lower x, so the chords are swapped when the tip lies on the
  // negative side. A missile fin with root x -0.064 and tip x -0.16 gets lx -0.16, which takes the
  // tip chord.
  const float lx = std::min(xr, xt), hx = std::max(xr, xt);
  const bool rootLow = xr < xt;
  const float zl0 = rootLow ? zr0 : zt0, zl1 = rootLow ? zr1 : zt1, zh0 = rootLow ? zt0 : zr0, zh1 = rootLow ? zt1 : zr1;
  // t is laid off on both sides of y, so the slab is 2t thick in all: 0.12 gives 0.24.
  const Vec3 c[8] = {{lx, y - t, zl0}, {hx, y - t, zh0}, {hx, y - t, zh1}, {lx, y - t, zl1},
                     {lx, y + t, zl0}, {hx, y + t, zh0}, {hx, y + t, zh1}, {lx, y + t, zl1}};
  return hexahedron(c);
}

// A vertical slab in the y-z plane at x: the root chord at height yr, the tip chord at yt.
Mesh fin(float x, float yr, float zr0, float zr1, float yt, float zt0, float zt1, float t) {
  // As in slab, t counts to each side of x. yt may lie below yr, as in a missile's lower fin,
  // because the normals are turned by the solid's centre and not by the corner order.
  const Vec3 c[8] = {{x - t, yr, zr0}, {x + t, yr, zr0}, {x + t, yr, zr1}, {x - t, yr, zr1},
                     {x - t, yt, zt0}, {x + t, yt, zt0}, {x + t, yt, zt1}, {x - t, yt, zt1}};
  return hexahedron(c);
}

// A frustum along the axis (0 = x, 1 = y, 2 = z) from a0 (radius r0) to a1 (radius r1) around
// the centre point's other two coordinates, closed at both ends.
Mesh cylinder(int axis, Vec3 centre, float a0, float r0, float a1, float r1, int segments) {
  Mesh m;
  // Angle 0 points along y for axis 0 and along x for the other two. The centre's own coordinate
  // on the axis is ignored, since a takes its place.
  auto point = [&](float a, float r, float angle) {
    const float u = r * std::cos(angle), v = r * std::sin(angle);
    if (axis == 0) return Vec3{a, centre.y + u, centre.z + v};
    if (axis == 1) return Vec3{centre.x + u, a, centre.z + v};
    return Vec3{centre.x + u, centre.y + v, a};
  };
  Vec3 inside = axis == 0 ? Vec3{(a0 + a1) / 2, centre.y, centre.z}
                          : axis == 1 ? Vec3{centre.x, (a0 + a1) / 2, centre.z} : Vec3{centre.x, centre.y, (a0 + a1) / 2};
  // Each side strip has four corners of its own, but their normals follow the radius at each edge,
  // so neighbouring strips agree there and the side shades round. With 8 segments this makes 32
  // side vertices, and each cap adds 8.
  for (int i = 0; i < segments; ++i) {
    const float t0 = 2 * kPi * i / segments, t1 = 2 * kPi * (i + 1) / segments;
    const Vec3 p[4] = {point(a0, r0, t0), point(a0, r0, t1), point(a1, r1, t1), point(a1, r1, t0)};
    const int base = static_cast<int>(m.positions.size());
    for (int k = 0; k < 4; ++k) {
      m.positions.push_back(p[k]);
      const float angle = (k == 0 || k == 3) ? t0 : t1;
      // A point at radius 1 minus the centre leaves the pure radial direction. The slope of a
      // frustum does not enter, so the side normals stay square to the axis.
      const Vec3 radial = point(0, 1, angle);
      Vec3 n = axis == 0 ? Vec3{0, radial.y - centre.y, radial.z - centre.z}
                         : axis == 1 ? Vec3{radial.x - centre.x, 0, radial.z - centre.z}
                                     : Vec3{radial.x - centre.x, radial.y - centre.y, 0};
      m.normals.push_back(unit(n));
      m.uvs.push_back({float(i) / segments, k < 2 ? 0.0f : 1.0f});
    }
    m.faces.push_back({base, base + 1, base + 2, base + 3});
  }
  for (int end = 0; end < 2; ++end) {
    const float a = end ? a1 : a0, r = end ? r1 : r0;
    // An end drawn almost to a point needs no cap. A missile of radius 0.064 ends at 0.0096 and
    // gets none; one of radius 0.15 ends at 0.0225 and is closed.
    if (r < 0.01f) continue;
    const int base = static_cast<int>(m.positions.size());
    // The first end faces down the axis and the second up it, which is outward only when a0 is
    // less than a1, as in each call here.
    Vec3 n = axis == 0 ? Vec3{end ? 1.0f : -1.0f, 0, 0} : axis == 1 ? Vec3{0, end ? 1.0f : -1.0f, 0} : Vec3{0, 0, end ? 1.0f : -1.0f};
    std::vector<int> face;
    for (int i = 0; i < segments; ++i) {
      m.positions.push_back(point(a, r, 2 * kPi * i / segments));
      m.normals.push_back(n);
      m.uvs.push_back({0.5f, 0.5f});
      face.push_back(base + i);
    }
    // A cap is one polygon with as many corners as there are segments, up to 16 here, so faces are
    // not all quads.
    m.faces.push_back(face);
  }
  (void)inside;
  return m;
}

// Used in two ways: bare shapes are joined and then given one material, or parts that already have
// their materials are joined and left as they are.
Mesh join(std::initializer_list<Mesh> parts) {
  Mesh out;
  for (const Mesh& p : parts) out.append(p);
  return out;
}

// Makes the left-hand part from the right-hand one. The normals are mirrored with the positions,
// or the left side would be lit like the right. The mesh is taken by value, so the caller's own
// stays as it was.
Mesh mirrorX(Mesh m) {
  for (Vec3& p : m.positions) p.x = -p.x;
  for (Vec3& n : m.normals) n.x = -n.x;
  return m;
}

// A sub-part: its own mesh, placed by its frame at a pivot, its vertices relative to it.
Frame subPart(const std::string& name, Mesh mesh, Vec3 pivot) {
  // The mesh arrives in model coordinates. Taking the pivot away here and giving it back through
  // the matrix leaves the part where it was drawn, while a turn of its vertices now goes about the
  // pivot. A vertex at z -5 with pivot z -4.5 is stored as -0.5.
  for (Vec3& p : mesh.positions) p = p - pivot;
  Frame f;
  f.name = name;
  f.matrix = translationMatrix(pivot.x, pivot.y, pivot.z);
  f.meshes.push_back(std::move(mesh));
  return f;
}

// A point of the model (gun station, engine exhaust, wing tip): a frame with a marker, a
// triangle of 2 cm, so that the frame loader finds it like a sub-part and hands its
// position on.
constexpr const char* kMarkerMaterial = "Marker";

Frame point(const std::string& name, Vec3 at) {
  Frame f;
  f.name = name;
  f.matrix = translationMatrix(at.x, at.y, at.z);
  Mesh marker;
  marker.positions = {{0, 0, 0}, {0.02f, 0, 0}, {0, 0.02f, 0}};
  marker.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  marker.faces = {{0, 1, 2}};
  // addModel recognises points by the name of this material, so no part that should be drawn may
  // use it.
  f.meshes.push_back(withMaterial(marker, material(kMarkerMaterial, 0.5f, 0.5f, 0.5f)));
  return f;
}

// The textures: 64 x 64 8-bit pictures with a few colours in soft patches.
std::string camoTexture(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t lines, unsigned seed) {
  // The four colours form one palette: 0 is the base, 1 and 2 are the patches and 3 the lines. The
  // pattern depends on the seed alone.
  texturewriters::IndexedPicture p;
  p.width = p.height = 64;
  p.colourCount = 4;
  p.colours[0] = a, p.colours[1] = b, p.colours[2] = c, p.colours[3] = lines;
  p.indices.resize(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Three waves, across, down and diagonal, add up to between -3 and 3. Sums from -0.9 to 0.9
      // keep the base colour; the seed shifts each wave by a different amount.
      const float f = std::sin(x * 0.19f + seed) + std::sin(y * 0.23f + seed * 2.0f) + std::sin((x + y) * 0.11f + seed * 3.0f);
      std::uint8_t index = f > 0.9f ? 1 : f < -0.9f ? 2 : 0;
      // Comes last so that the lines cut through the patches: columns 0 and 32, rows 0, 21, 42 and
      // 63.
      if (x % 32 == 0 || y % 21 == 0) index = 3;  // panel lines
      p.indices[static_cast<std::size_t>(y * 64 + x)] = index;
    }
  return texturewriters::encodeBmp8(p);
}

// One model in three levels of detail: the frame model (_h.xfr) with its sub-parts and
// points, the medium mesh (_m.x: everything merged) and the low mesh (_l.x: the body alone).
struct Model {
  // Together these make the output paths, so the folder has no trailing backslash: Vehicles\Tank
  // and Tank give Vehicles\Tank\Tank_h.xfr. base also names the root frame.
  std::string folder, base;
  Mesh body;                 // the root's visual
  std::vector<Frame> parts;  // sub-parts and points
  Mesh low;                  // the low-detail body
};

// Appends three files per model, the frame model first. The sub-parts hang directly under the
// root, and the merging below relies on that: it applies only a part's own matrix and looks at no
// children.
void addModel(std::vector<ModelFile>& out, const Model& model) {
  Frame root;
  root.name = model.base;
  root.meshes.push_back(model.body);
  root.children = model.parts;
  out.push_back({model.folder + "\\" + model.base + "_h.xfr", encodeX({root})});
  Mesh medium = model.body;
  for (const Frame& part : model.parts)
    for (const Mesh& mesh : part.meshes) {
      if (!mesh.materials.empty() && mesh.materials[0].name == kMarkerMaterial) continue;  // points are not drawn
      Mesh placed = mesh;
      // Undoes what subPart did, on a copy because the model is const. Elements 12 to 14 hold the
      // translation; the parts are only moved and not turned, so the normals need no change.
      for (Vec3& p : placed.positions) p = p + Vec3{part.matrix[12], part.matrix[13], part.matrix[14]};
      medium.append(placed);
    }
  out.push_back({model.folder + "\\" + model.base + "_m.x", encodeX({}, {medium})});
  out.push_back({model.folder + "\\" + model.base + "_l.x", encodeX({}, {model.low})});
}

Model fighter(const std::string& base, const std::string& texture, bool twinFins, float length, float span) {
  const Material skin = material("Skin", 0.75f, 0.78f, 0.8f, texture, 0.35f);
  const Material dark = material("Metal", 0.22f, 0.22f, 0.24f, {}, 0.5f);
  const Material glass = material("Glass", 0.1f, 0.15f, 0.3f, {}, 0.9f);
  const Material tyre = material("Tyre", 0.08f, 0.08f, 0.08f);
  const Material marking = material("Marking", 0.85f, 0.2f, 0.15f);
  // The nose cone adds the remaining 0.17 of the length in front: 15 m gives back -7.5, front 4.95
  // and a tip at 7.5. The nozzles reach 0.6 further behind.
  const float back = -length * 0.5f, front = length * 0.33f, half = span * 0.5f;
  Model m;
  m.folder = "Aircraft\\" + base;
  m.base = base;
  const Mesh fuselage = taper(back, 0.85f, 0.75f, front, 0.6f, 0.65f);
  const Mesh nose = cylinder(2, {0, 0, 0}, front, 0.6f, front + length * 0.17f, 0.04f, 8);
  // Only the right wing and stabiliser are drawn; mirrorX makes the left ones. At length 15 and
  // span 10 the wing tip is at x 5, its chord running from z -4.5 to -3.375.
  const Mesh wingR = slab(0.8f, back * 0.6f, 1.5f, half, back * 0.6f, back * 0.45f, -0.15f, 0.12f);
  const Mesh stabR = slab(0.7f, back, back + 1.8f, half * 0.45f, back, back + 0.7f, 0, 0.07f);
  Mesh tail = twinFins ? join({fin(0.7f, 0.6f, back, back + 3.0f, 3.0f, back + 0.2f, back + 1.2f, 0.07f),
                               fin(-0.7f, 0.6f, back, back + 3.0f, 3.0f, back + 0.2f, back + 1.2f, 0.07f)})
                       : fin(0, 0.7f, back, back + 3.5f, 3.4f, back + 0.3f, back + 1.3f, 0.08f);
  const Mesh nozzles = join({cylinder(2, {0.45f, 0, 0}, back - 0.6f, 0.42f, back, 0.45f, 8),
                             cylinder(2, {-0.45f, 0, 0}, back - 0.6f, 0.42f, back, 0.45f, 8)});
  const Mesh stripe = taper(front - 1.2f, 0.62f, 0.67f, front - 0.8f, 0.61f, 0.66f);
  m.body = join({withMaterial(join({fuselage, nose, wingR, mirrorX(wingR), stabR, mirrorX(stabR), tail}), skin),
                 withMaterial(nozzles, dark), withMaterial(stripe, marking)});
  m.low = withMaterial(join({fuselage, nose, wingR, mirrorX(wingR), tail}), skin);

  // The wing's rear edge. Ailerons and flaps are drawn behind it and their pivots are set on it,
  // so a turn about the x axis works like a hinge. With half at 5 the flap covers x 0.9 to 2.75
  // and the aileron 3 to 4.75, which keeps them apart.
  const float wingBack = back * 0.6f;
  const Mesh aileron = slab(half * 0.6f, wingBack - 0.5f, wingBack, half * 0.95f, wingBack - 0.5f, wingBack, -0.15f, 0.06f);
  const Mesh flap = slab(0.9f, wingBack - 0.6f, wingBack, half * 0.55f, wingBack - 0.6f, wingBack, -0.15f, 0.06f);
  const Mesh elevator = slab(0.7f, back - 0.5f, back, half * 0.42f, back - 0.5f, back, 0, 0.05f);
  const Mesh rudder = fin(0, 0.8f, back - 0.6f, back, 3.2f, back, back + 0.2f, 0.05f);
  const Mesh canopy = taper(front - 4.0f, 0.4f, 0.35f, front - 0.8f, 0.25f, 0.25f, 0.85f);
  // The canopy's rear frame, thrown off with it in an ejection, and the pilot in his seat
  // under the canopy, whose place the seat throw starts from.
  const Mesh canopyFrame = taper(front - 4.6f, 0.3f, 0.3f, front - 4.0f, 0.4f, 0.35f, 0.8f);
  const Material seatGrey = material("Seat", 0.2f, 0.2f, 0.2f);
  const Material helmet = material("Helmet", 0.9f, 0.9f, 0.85f, {}, 0.6f);
  // Shared by the seat, the helmet and the x3ds_pilot pivot, so that they move together. In the 15
  // m fighter it is 2.35, between the canopy's ends at 0.95 and 4.15.
  const float seatZ = front - 2.6f;
  const Mesh pilotSeat = join({withMaterial(box({-0.3f, 0.2f, seatZ - 0.45f}, {0.3f, 1.1f, seatZ - 0.3f}), seatGrey),
                               withMaterial(box({-0.12f, 0.95f, seatZ - 0.25f}, {0.12f, 1.2f, seatZ}), helmet)});
  const Mesh strut = box({-0.06f, -1.6f, -0.06f}, {0.06f, -0.6f, 0.06f});
  // The wheel's lowest point is -1.6 - 0.32 = -1.92, the y of the x3ds_Height point; a new radius
  // or axle height has to be carried over there.
  const Mesh wheel = cylinder(0, {0, -1.6f, 0}, -0.12f, 0.32f, 0.12f, 0.32f, 8);
  // Strut and wheel are drawn around the origin. They are moved to their place first because
  // subPart expects model coordinates and takes the same vector away again. The pivot ends up 0.6
  // above the strut's upper end.
  auto gear = [&](const std::string& name, Vec3 at) {
    Mesh g = join({withMaterial(strut, dark), withMaterial(wheel, tyre)});
    for (Vec3& p : g.positions) p = p + at;
    return subPart(name, g, at);
  };
  const Mesh pylon = box({-0.08f, -0.45f, -0.8f}, {0.08f, -0.2f, 0.8f});
  // Moves the pylon along x only. Its pivot is at the lower edge, y -0.45, so the frame's origin
  // lies on the underside of the pylon.
  auto station = [&](const std::string& name, float x) {
    Mesh p = withMaterial(pylon, dark);
    for (Vec3& v : p.positions) v.x += x;
    return subPart(name, p, {x, -0.45f, 0});
  };
  // Except for x3ds_EngineR1, x3ds_EngineL1 and x3ds_Height, these names are listed again as jet
  // in demoFrameModels. The R1 and L1 points sit 0.42 above their engine points, the nozzle's
  // radius at that end, so each pair gives centre and rim.
  m.parts = {
      subPart("x3ds_AilerR", withMaterial(aileron, skin), {half * 0.6f, -0.15f, wingBack}),
      subPart("x3ds_AilerL", withMaterial(mirrorX(aileron), skin), {-half * 0.6f, -0.15f, wingBack}),
      subPart("x3ds_FlapR", withMaterial(flap, skin), {0.9f, -0.15f, wingBack}),
      subPart("x3ds_FlapL", withMaterial(mirrorX(flap), skin), {-0.9f, -0.15f, wingBack}),
      subPart("x3ds_ElevaR", withMaterial(elevator, skin), {0.7f, 0, back}),
      subPart("x3ds_ElevaL", withMaterial(mirrorX(elevator), skin), {-0.7f, 0, back}),
      subPart("x3ds_Rudde", withMaterial(rudder, skin), {0, 0.8f, back}),
      subPart("x3ds_canopy", withMaterial(canopy, glass), {0, 0.85f, front - 4.0f}),
      subPart("x3ds_canopyB", withMaterial(canopyFrame, dark), {0, 0.8f, front - 4.6f}),
      subPart("x3ds_pilot", pilotSeat, {0, 0.2f, seatZ}),
      gear("x3ds_LdgL", {-1.4f, 0, -0.5f}),
      gear("x3ds_LdgR", {1.4f, 0, -0.5f}),
      gear("x3ds_LdgF", {0, 0, front - 1.0f}),
      station("x3ds_StationA", -half * 0.7f),
      station("x3ds_StationB", -half * 0.4f),
      station("x3ds_StationC", 0),
      station("x3ds_StationD", half * 0.4f),
      station("x3ds_StationE", half * 0.7f),
      point("x3ds_EngineR", {0.45f, 0, back - 0.6f}),
      point("x3ds_EngineR1", {0.45f, 0.42f, back - 0.6f}),
      point("x3ds_EngineL", {-0.45f, 0, back - 0.6f}),
      point("x3ds_EngineL1", {-0.45f, 0.42f, back - 0.6f}),
      point("x3ds_StationGun", {-0.65f, 0.35f, front - 1.5f}),
      point("x3ds_EndWingL", {-half, -0.15f, back * 0.52f}),
      point("x3ds_EndWingR", {half, -0.15f, back * 0.52f}),
      // Where the wheels meet the ground: the aircraft stands this far above the terrain.
      point("x3ds_Height", {0, -1.92f, 0}),
  };
  return m;
}

Model transport() {
  const Material skin = material("Skin", 0.55f, 0.6f, 0.5f, "greencamo.bmp", 0.2f);
  const Material dark = material("Metal", 0.2f, 0.2f, 0.22f, {}, 0.4f);
  const Material glass = material("Glass", 0.1f, 0.15f, 0.3f, {}, 0.9f);
  Model m;
  m.folder = "Aircraft\\Hauler";
  m.base = "Hauler";
  // Three tapers laid end to end: the half sizes agree where they meet at z -12 and 10, while the
  // nose and tail pieces have raised centres and sit higher than the main section.
  const Mesh fuselage = join({taper(-12, 1.8f, 1.9f, 10, 1.9f, 2.0f), taper(10, 1.9f, 2.0f, 14, 0.8f, 1.0f, 0.2f),
                              taper(-20, 0.5f, 0.6f, -12, 1.8f, 1.9f, 0.9f)});
  const Mesh wingR = slab(1.6f, -2, 3, 20, -1, 1.2f, 1.9f, 0.2f);
  const Mesh stabR = slab(0.4f, -20, -17, 8, -20, -18.5f, 1.2f, 0.12f);
  const Mesh tail = fin(0, 1.4f, -20, -15, 8.5f, -20, -18, 0.15f);
  Mesh engines;
  // Two distances and two signs give four engines, at x 5.5, -5.5, 11 and -11.
  for (float x : {5.5f, 11.0f})
    for (float sign : {1.0f, -1.0f}) engines.append(cylinder(2, {sign * x, 1.1f, 0}, -1.5f, 0.75f, 2.8f, 0.85f, 8));
  m.body = join({withMaterial(join({fuselage, wingR, mirrorX(wingR), stabR, mirrorX(stabR), tail}), skin),
                 withMaterial(engines, dark)});
  m.low = withMaterial(join({fuselage, wingR, mirrorX(wingR), tail}), skin);
  const Mesh aileron = slab(12, -1.6f, -1, 19, -1.1f, -0.6f, 1.9f, 0.08f);
  const Mesh strut = box({-0.1f, -3.0f, -0.1f}, {0.1f, -1.8f, 0.1f});
  const Mesh wheel = cylinder(0, {0, -3.0f, 0}, -0.3f, 0.6f, 0.3f, 0.6f, 8);
  auto gear = [&](const std::string& name, Vec3 at) {
    Mesh g = withMaterial(join({strut, wheel}), dark);
    for (Vec3& p : g.positions) p = p + at;
    return subPart(name, g, at);
  };
  m.parts = {
      subPart("x3ds_AilerR", withMaterial(aileron, skin), {12, 1.9f, -1}),
      subPart("x3ds_AilerL", withMaterial(mirrorX(aileron), skin), {-12, 1.9f, -1}),
      subPart("x3ds_Rudde", withMaterial(fin(0, 2, -21, -20, 8, -20.8f, -20, 0.08f), skin), {0, 2, -20}),
      subPart("x3ds_canopy", withMaterial(taper(11, 1.2f, 0.4f, 13.5f, 0.7f, 0.3f, 1.4f), glass), {0, 1.4f, 11}),
      gear("x3ds_LdgL", {-2.2f, 0, -1}),
      gear("x3ds_LdgR", {2.2f, 0, -1}),
      gear("x3ds_LdgF", {0, 0, 10}),
      point("x3ds_EndWingL", {-20, 1.9f, 0}),
      point("x3ds_EndWingR", {20, 1.9f, 0}),
  };
  return m;
}

Model helicopter() {
  const Material skin = material("Skin", 0.45f, 0.5f, 0.35f, "greencamo.bmp", 0.2f);
  const Material dark = material("Metal", 0.15f, 0.15f, 0.15f, {}, 0.3f);
  const Material glass = material("Glass", 0.1f, 0.15f, 0.3f, {}, 0.9f);
  Model m;
  m.folder = "Helicopters\\Cobra";
  m.base = "Cobra";
  const Mesh cabin = taper(-2.5f, 0.7f, 1.1f, 4, 0.5f, 0.8f, 0.3f);
  const Mesh boom = taper(-9, 0.15f, 0.2f, -2.5f, 0.45f, 0.5f, 0.7f);
  const Mesh tail = fin(0, 0.8f, -9.2f, -8, 2.6f, -9.4f, -8.6f, 0.06f);
  const Mesh skids = join({box({-1.1f, -1.3f, -2}, {-0.95f, -1.15f, 2.5f}), box({0.95f, -1.3f, -2}, {1.1f, -1.15f, 2.5f})});
  m.body = join({withMaterial(join({cabin, boom, tail}), skin), withMaterial(skids, dark),
                 withMaterial(taper(0.5f, 0.45f, 0.35f, 3.6f, 0.3f, 0.25f, 1.0f), glass)});
  m.low = withMaterial(join({cabin, boom, tail}), skin);
  // Two crossed blades, 13 m from tip to tip, and the shaft up to them form one part. Its pivot on
  // the shaft's axis keeps the rotor centred when the frame turns about y.
  const Mesh rotor = join({box({-6.5f, 1.95f, -0.2f}, {6.5f, 2.0f, 0.2f}), box({-0.2f, 1.95f, -6.5f}, {0.2f, 2.0f, 6.5f}),
                           cylinder(1, {0, 0, 0}, 1.4f, 0.15f, 1.95f, 0.15f, 6)});
  // Thin along x, the axis it turns about. Its pivot (0.22, 1.3, -8.95) is the middle of both
  // blades: y 0.2 to 2.4 and z -10.1 to -7.8.
  const Mesh tailRotor = join({box({0.2f, 0.2f, -9.05f}, {0.24f, 2.4f, -8.85f}), box({0.2f, 1.2f, -10.1f}, {0.24f, 1.4f, -7.8f})});
  m.parts = {
      subPart("x3ds_RotorA", withMaterial(rotor, dark), {0, 1.95f, 0}),
      subPart("x3ds_RotorB", withMaterial(tailRotor, dark), {0.22f, 1.3f, -8.95f}),
      point("x3ds_StationGun", {0, -0.8f, 3.5f}),
  };
  return m;
}

// Each z gives one wheel on either side, 0.4 wide and centred on x or -x, so three values make six
// wheels. y is the axle height; when it equals radius, the wheels stand on y 0.
Mesh wheels(float x, float y, float radius, std::initializer_list<float> zs) {
  Mesh out;
  for (float z : zs)
    for (float sign : {1.0f, -1.0f}) out.append(cylinder(0, {0, y, z}, sign * x - 0.2f, radius, sign * x + 0.2f, radius, 8));
  return out;
}

Model truck() {
  const Material paint = material("Paint", 0.4f, 0.45f, 0.3f, "greencamo.bmp");
  const Material canvas = material("Canvas", 0.5f, 0.48f, 0.35f);
  const Material tyre = material("Tyre", 0.08f, 0.08f, 0.08f);
  const Material glass = material("Glass", 0.1f, 0.15f, 0.3f, {}, 0.9f);
  Model m;
  m.folder = "Vehicles\\Truck";
  m.base = "Truck";
  const Mesh cab = box({-1.1f, 0.5f, 1.8f}, {1.1f, 2.5f, 3.3f});
  const Mesh bed = box({-1.2f, 0.5f, -3.2f}, {1.2f, 1.2f, 1.7f});
  const Mesh cover = box({-1.15f, 1.2f, -3.1f}, {1.15f, 2.7f, 1.6f});
  m.body = join({withMaterial(join({cab, bed}), paint), withMaterial(cover, canvas),
                 withMaterial(box({-1.0f, 1.7f, 3.3f}, {1.0f, 2.3f, 3.35f}), glass)});
  m.low = withMaterial(join({cab, bed, cover}), paint);
  // Wheel pivots sit at the axle height of 0.5. The rear part holds two axles, at -1.2 and -2.4,
  // with its pivot midway at -1.8.
  m.parts = {subPart("x3ds_WheelsA", withMaterial(wheels(1.05f, 0.5f, 0.5f, {2.5f}), tyre), {0, 0.5f, 2.5f}),
             subPart("x3ds_WheelsB", withMaterial(wheels(1.05f, 0.5f, 0.5f, {-1.2f, -2.4f}), tyre), {0, 0.5f, -1.8f})};
  return m;
}

Model tank() {
  const Material paint = material("Paint", 0.42f, 0.46f, 0.3f, "greencamo.bmp");
  const Material track = material("Track", 0.12f, 0.12f, 0.1f);
  Model m;
  m.folder = "Vehicles\\Tank";
  m.base = "Tank";
  const Mesh hull = join({taper(-3.3f, 1.6f, 0.5f, 3.0f, 1.6f, 0.4f, 1.1f), taper(3.0f, 1.6f, 0.4f, 3.6f, 1.5f, 0.15f, 1.0f)});
  const Mesh tracks = join({box({-1.9f, 0, -3.4f}, {-1.3f, 1.0f, 3.4f}), box({1.3f, 0, -3.4f}, {1.9f, 1.0f, 3.4f})});
  m.body = join({withMaterial(hull, paint), withMaterial(tracks, track)});
  m.low = withMaterial(join({hull, tracks}), paint);
  // The barrel starts at the turret's front face, z 1.4, and belongs to the same part, so it turns
  // with the turret. The pivot's y of 1.6 is the turret's underside at the rear, 2.05 - 0.45.
  const Mesh turret = join({taper(-1.8f, 1.2f, 0.45f, 1.4f, 1.0f, 0.4f, 2.05f), cylinder(2, {0, 2.05f, 0}, 1.4f, 0.12f, 5.8f, 0.09f, 6)});
  m.parts = {subPart("x3ds_Turret", withMaterial(turret, paint), {0, 1.6f, -0.3f})};
  return m;
}

Model samLauncher() {
  const Material paint = material("Paint", 0.45f, 0.47f, 0.33f, "greencamo.bmp");
  const Material white = material("Missile", 0.9f, 0.9f, 0.88f, {}, 0.5f);
  const Material tyre = material("Tyre", 0.08f, 0.08f, 0.08f);
  Model m;
  m.folder = "Vehicles\\SamLauncher";
  m.base = "SamLauncher";
  const Mesh chassis = join({box({-1.3f, 0.6f, -3.5f}, {1.3f, 1.4f, 3.5f}), box({-1.2f, 1.4f, 2.0f}, {1.2f, 2.6f, 3.5f})});
  m.body = join({withMaterial(chassis, paint), withMaterial(wheels(1.2f, 0.55f, 0.55f, {2.6f, 0.2f, -2.6f}), tyre)});
  m.low = withMaterial(chassis, paint);
  // Base, rails and missiles are separate parts side by side, not nested, so turning one does not
  // carry the others. Their pivots share x 0 and z -1, which lets an equal turn about y keep them
  // in line. They stack up: base from 1.4 to 1.9, rails to 2.2, missiles centred at 2.45.
  const Mesh base = cylinder(1, {0, 0, -1.0f}, 1.4f, 0.9f, 1.9f, 0.8f, 8);
  const Mesh rails = box({-1.0f, 1.9f, -3.2f}, {1.0f, 2.2f, 1.0f});
  Mesh missiles;
  for (float x : {-0.55f, 0.55f}) missiles.append(cylinder(2, {x, 2.45f, 0}, -3.4f, 0.2f, 1.6f, 0.05f, 6));
  m.parts = {subPart("x3ds_Turret", withMaterial(base, paint), {0, 1.4f, -1.0f}),
             subPart("x3ds_Launcher", withMaterial(rails, paint), {0, 1.9f, -1.0f}),
             subPart("x3ds_Missile", withMaterial(missiles, white), {0, 2.45f, -1.0f})};
  return m;
}

Model aaaGun() {
  const Material paint = material("Paint", 0.4f, 0.44f, 0.3f, "greencamo.bmp");
  const Material dark = material("Metal", 0.18f, 0.18f, 0.18f, {}, 0.5f);
  Model m;
  m.folder = "Vehicles\\AAA";
  m.base = "AAA";
  const Mesh base = join({box({-1.8f, 0, -1.8f}, {1.8f, 0.5f, 1.8f}), cylinder(1, {0, 0, 0}, 0.5f, 1.2f, 1.0f, 1.0f, 8)});
  m.body = withMaterial(base, paint);
  m.low = m.body;
  const Mesh turret = join({withMaterial(box({-0.9f, 1.0f, -0.9f}, {0.9f, 1.9f, 0.9f}), paint),
                            withMaterial(join({cylinder(2, {-0.35f, 1.6f, 0}, 0.5f, 0.07f, 4.0f, 0.06f, 6),
                                               cylinder(2, {0.35f, 1.6f, 0}, 0.5f, 0.07f, 4.0f, 0.06f, 6)}),
                                         dark)});
  // The turret's pivot is at y 1.0, the top of the base. The gun point lies midway between the two
  // barrels at their muzzles, z 4.0.
  m.parts = {subPart("x3ds_Turret", turret, {0, 1.0f, 0}), point("x3ds_StationGun", {0, 1.6f, 4.0f})};
  return m;
}

Model ship() {
  const Material hull = material("Hull", 0.45f, 0.5f, 0.56f, {}, 0.3f);
  const Material deck = material("Deck", 0.35f, 0.36f, 0.38f);
  const Material red = material("Waterline", 0.5f, 0.12f, 0.1f);
  Model m;
  m.folder = "Ships\\Frigate";
  m.base = "Frigate";
  // The hull is split in two so that each half can have its own colour. At the stern the lower
  // half spans y -3 to 1 and the upper 1 to 6, so they meet without a gap, and the superstructure
  // stands at 6.
  const Mesh lower = join({taper(-55, 6.0f, 2.0f, 40, 6.5f, 2.0f, -1.0f), taper(40, 6.5f, 2.0f, 62, 0.6f, 2.4f, -0.6f)});
  const Mesh upper = join({taper(-55, 6.5f, 2.5f, 40, 7.0f, 2.5f, 3.5f), taper(40, 7.0f, 2.5f, 62, 0.8f, 3.0f, 3.5f)});
  const Mesh superstructure = join({box({-4.5f, 6, -20}, {4.5f, 13, 12}), box({-3, 13, -8}, {3, 18, 6}),
                                    cylinder(1, {0, 0, -26}, 6, 2.2f, 16, 1.8f, 8)});
  m.body = join({withMaterial(lower, red), withMaterial(upper, hull), withMaterial(superstructure, deck)});
  m.low = withMaterial(join({upper, superstructure}), hull);
  const Mesh radar = box({-3.5f, 22, -0.4f}, {3.5f, 24.5f, 0.4f});
  const Mesh mast = box({-0.4f, 18, -0.4f}, {0.4f, 22, 0.4f});
  const Mesh gun = join({box({-2.2f, 6, 24}, {2.2f, 8.5f, 30}), cylinder(2, {0, 7.3f, 0}, 30, 0.25f, 37, 0.2f, 6)});
  // The radar's pivot is the mast's foot at y 18, the top of the superstructure; the gun's is
  // under the middle of its box, at z 27.
  m.parts = {subPart("x3ds_Radar", withMaterial(join({mast, radar}), deck), {0, 18, 0}),
             subPart("x3ds_Turret", withMaterial(gun, hull), {0, 6, 27})};
  return m;
}

Mesh hangar() {
  const Material wall = material("Wall", 0.62f, 0.62f, 0.58f);
  const Material roof = material("Roof", 0.38f, 0.4f, 0.42f, {}, 0.3f);
  const Material door = material("Door", 0.18f, 0.2f, 0.22f);
  Mesh roofMesh;
  // Eight flat strips follow half an ellipse, 20 to each side and 9 high on top of the 8 m walls:
  // the first starts at x -20, y 8, and the ridge is at y 17. The origin lies below all of them,
  // so the normals face outward.
  for (int i = 0; i < 8; ++i) {
    const float a0 = kPi * i / 8, a1 = kPi * (i + 1) / 8;
    quad(roofMesh, {-20 * std::cos(a0), 8 + 9 * std::sin(a0), -25}, {-20 * std::cos(a1), 8 + 9 * std::sin(a1), -25},
         {-20 * std::cos(a1), 8 + 9 * std::sin(a1), 25}, {-20 * std::cos(a0), 8 + 9 * std::sin(a0), 25}, {0, 0, 0});
  }
  return join({withMaterial(box({-20, 0, -25}, {20, 8, 25}), wall), withMaterial(roofMesh, roof),
               withMaterial(box({-16, 0, 25}, {16, 7.5f, 25.3f}), door)});
}

Mesh tower() {
  const Material wall = material("Wall", 0.85f, 0.84f, 0.8f);
  const Material glass = material("Glass", 0.15f, 0.3f, 0.35f, {}, 0.9f);
  const Material red = material("Stripe", 0.8f, 0.15f, 0.1f);
  // The stripe is 5 cm larger than the wall on each side; faces in the same plane would flicker
  // against each other. The glass spans y 18 to 21.2 (19.6 plus and minus 1.6), filling the space
  // between wall and roof slab.
  return join({withMaterial(box({-3, 0, -3}, {3, 18, 3}), wall), withMaterial(box({-3.05f, 9, -3.05f}, {3.05f, 10, 3.05f}), red),
               withMaterial(taper(-4.5f, 4.5f, 1.6f, 4.5f, 4.5f, 1.6f, 19.6f), glass),
               withMaterial(box({-5, 21.2f, -5}, {5, 21.8f, 5}), wall)});
}

Mesh missile(float length, float radius, const Material& body, const Material& tip, bool bigFins) {
  const float back = -length / 2, front = length / 2;
  // Measured from the axis and not from the skin: with radius 0.064 the small fins reach 0.16, and
  // with radius 0.15 the big ones reach 0.6.
  const float span = bigFins ? radius * 4 : radius * 2.5f;
  Mesh finsMesh = join({fin(0, radius, back, back + length * 0.12f, span, back, back + length * 0.05f, 0.01f),
                        fin(0, -radius, back, back + length * 0.12f, -span, back, back + length * 0.05f, 0.01f),
                        slab(radius, back, back + length * 0.12f, span, back, back + length * 0.05f, 0, 0.01f),
                        slab(-radius, back, back + length * 0.12f, -span, back, back + length * 0.05f, 0, 0.01f)});
  // The body stops 12 per cent of the length short of the front, where the tip takes over at the
  // same radius: at 2.9 m they meet at z 1.102 and the tip ends at 1.45.
  return join({withMaterial(join({cylinder(2, {0, 0, 0}, back, radius, front - length * 0.12f, radius, 8), finsMesh}), body),
               withMaterial(cylinder(2, {0, 0, 0}, front - length * 0.12f, radius, front, radius * 0.15f, 8), tip)});
}

Mesh defaultObject() {
  const Material orange = material("Orange", 1.0f, 0.55f, 0.1f);
  const Material white = material("White", 0.95f, 0.95f, 0.95f);
  return join({withMaterial(box({-0.5f, 0, -0.5f}, {0.5f, 0.3f, 0.5f}), white),
               withMaterial(taper(-0.4f, 0.4f, 0.35f, 0.4f, 0.05f, 0.35f, 0.65f), orange)});
}

Mesh pilot() {
  const Material seat = material("Seat", 0.2f, 0.2f, 0.2f);
  const Material suit = material("Suit", 0.35f, 0.42f, 0.25f);
  const Material helmet = material("Helmet", 0.9f, 0.9f, 0.85f, {}, 0.6f);
  return join({withMaterial(join({box({-0.35f, 0, -0.35f}, {0.35f, 0.15f, 0.35f}), box({-0.35f, 0, -0.5f}, {0.35f, 1.3f, -0.35f})}), seat),
               withMaterial(join({box({-0.25f, 0.15f, -0.35f}, {0.25f, 0.9f, 0.0f}), box({-0.2f, 0.15f, 0.0f}, {0.2f, 0.35f, 0.45f})}), suit),
               withMaterial(box({-0.14f, 0.9f, -0.3f}, {0.14f, 1.2f, -0.02f}), helmet)});
}

// A pilot hanging under his round canopy, 8 m tall, the feet at the model's origin.
Mesh parachuter() {
  const Material canopy = material("Canopy", 0.95f, 0.55f, 0.15f);
  const Material line = material("Lines", 0.85f, 0.85f, 0.8f);
  const Material suit = material("Suit", 0.35f, 0.42f, 0.25f);
  const Material helmet = material("Helmet", 0.9f, 0.9f, 0.85f, {}, 0.6f);
  Mesh lines;
  for (float x : {-3.2f, 3.2f})
    for (float z : {-3.2f, 3.2f}) {
      // Drawn upright, then slanted: f is 0 at the lower end (y 1.7) and 1 at the upper (6.2), so
      // the four lines start together at the axis and their tops move out to 3.2 in x and z. That
      // is 4.53 from the axis, close to the canopy's rim radius of 4.6.
      Mesh l = box({-0.03f, 1.7f, -0.03f}, {0.03f, 6.2f, 0.03f});
      for (Vec3& p : l.positions) {
        const float f = (p.y - 1.7f) / 4.5f;
        p.x += x * f;
        p.z += z * f;
      }
      lines.append(l);
    }
  return join({withMaterial(join({cylinder(1, {0, 0, 0}, 6.2f, 4.6f, 7.4f, 3.2f, 12),
                                  cylinder(1, {0, 0, 0}, 7.4f, 3.2f, 8.0f, 0.6f, 12)}),
                            canopy),
               withMaterial(lines, line),
               withMaterial(join({box({-0.25f, 0.0f, -0.15f}, {0.25f, 1.5f, 0.15f})}), suit),
               withMaterial(box({-0.14f, 1.5f, -0.14f}, {0.14f, 1.8f, 0.14f}), helmet)});
}

// A shallow dark bowl of blasted earth, 8 m across.
Mesh crater() {
  const Material earth = material("Earth", 0.22f, 0.17f, 0.12f);
  const Material rim = material("Rim", 0.35f, 0.29f, 0.2f);
  return join({withMaterial(cylinder(1, {0, 0, 0}, 0.0f, 4.0f, 0.25f, 3.2f, 16), rim),
               withMaterial(cylinder(1, {0, 0, 0}, 0.25f, 3.2f, 0.3f, 2.4f, 16), earth)});
}

// The pod is drawn at KOV.ibx [Weapons] RocketBoxScale (4) times the size it is written at:
// 2.4 m long and 0.44 m across as it hangs on a pylon.
Frame rocketPod() {
  const Material pod = material("Pod", 0.78f, 0.8f, 0.8f, {}, 0.4f);
  const Material dark = material("Tubes", 0.12f, 0.12f, 0.12f);
  Frame root;
  root.name = "Lau61";
  // Both cylinders together run from z -0.31 to 0.3 with radius 0.055 at the widest; four times
  // that is 2.44 long and 0.44 across.
  root.meshes.push_back(join({withMaterial(cylinder(2, {0, 0, 0}, -0.31f, 0.055f, 0.28f, 0.055f, 10), pod),
                              withMaterial(cylinder(2, {0, 0, 0}, 0.28f, 0.045f, 0.3f, 0.045f, 10), dark)}));
  return root;
}

// Unlit airfield beacon and runway lights (drawn as points), and a building in "_bc" form.
Mesh beacon() {
  Mesh m = withMaterial(join({box({-0.6f, 0, -0.6f}, {0.6f, 6, 0.6f}), box({-0.9f, 6, -0.9f}, {0.9f, 7, 0.9f})}),
                        material("Beacon", 0.95f, 0.8f, 0.2f));
  // There is one colour per vertex, so this has to follow the last change to the positions.
  m.colours.assign(m.positions.size(), 0xFFF0D040);
  return m;
}

Mesh runwayLights() {
  Mesh m;
  // Forty pairs, 50 apart, from z -1000 to 950. Each light is a triangle with its own three
  // vertices, 240 in all.
  for (int i = 0; i < 40; ++i)
    for (float x : {-25.0f, 25.0f}) {
      const float z = -1000.0f + i * 50.0f;
      const int base = static_cast<int>(m.positions.size());
      for (Vec3 p : {Vec3{x, 0.3f, z}, Vec3{x + 0.3f, 0.3f, z}, Vec3{x, 0.3f, z + 0.3f}}) {
        m.positions.push_back(p);
        m.normals.push_back({0, 1, 0});
      }
      m.faces.push_back({base, base + 1, base + 2});
    }
  return withMaterial(m, material("Light", 1.0f, 1.0f, 0.75f));
}

}  // namespace

std::vector<ModelFile> demoModelFiles() {
  std::vector<ModelFile> out;
  const std::string grey = camoTexture(0x8C9296, 0x6E767C, 0xA4AAAE, 0x5A6066, 1);
  const std::string green = camoTexture(0x5E6A3C, 0x44502C, 0x7A7050, 0x384024, 4);
  addModel(out, fighter("Viper", "greycamo.bmp", false, 15.0f, 10.0f));
  addModel(out, fighter("Hornet", "greycamo.bmp", true, 17.0f, 12.5f));
  addModel(out, transport());
  addModel(out, helicopter());
  addModel(out, truck());
  addModel(out, tank());
  addModel(out, samLauncher());
  addModel(out, aaaGun());
  addModel(out, ship());
  // Each folder gets its own copy of the texture, because the materials name the picture by its
  // bare file name without a folder.
  for (const char* folder : {"Aircraft\\Viper", "Aircraft\\Hornet"}) out.push_back({std::string(folder) + "\\greycamo.bmp", grey});
  for (const char* folder : {"Aircraft\\Hauler", "Helicopters\\Cobra", "Vehicles\\Truck", "Vehicles\\Tank",
                             "Vehicles\\SamLauncher", "Vehicles\\AAA"})
    out.push_back({std::string(folder) + "\\greencamo.bmp", green});
  out.push_back({"Buildings\\Hangar.x", encodeX({}, {hangar()})});
  out.push_back({"Buildings\\Tower.x", encodeX({}, {tower()})});
  Mesh ruin = tower();
  // Cuts the tower off by pressing everything above y 11 flat onto that height: the wall's top
  // drops from 18 to 11, while the stripe at 9 to 10 stays as it was.
  for (Vec3& p : ruin.positions) p.y = std::min(p.y, 11.0f);
  for (Material& m : ruin.materials) m.r *= 0.4f, m.g *= 0.4f, m.b *= 0.4f;
  out.push_back({"Buildings\\Tower_bc.x", encodeX({}, {ruin})});
  out.push_back({"Buildings\\UL_Beacon.x", encodeX({}, {beacon()})});
  out.push_back({"Buildings\\LT_RunwayLights.x", encodeX({}, {runwayLights()})});
  out.push_back({"DefaultObject.pfr", encodePfr({pfrFromMesh(defaultObject(), 7)})});
  out.push_back({"Pilot\\ejectA\\ejectA.x", encodeX({}, {pilot()})});
  out.push_back({"Pilot\\Parachute\\Parachute.x", encodeX({}, {parachuter()})});
  out.push_back({"Buildings\\Crater.x", encodeX({}, {crater()})});
  out.push_back({"weapons\\Lau61\\Lau61_m.xfr", encodeX({rocketPod()})});
  const Material white = material("White", 0.92f, 0.92f, 0.9f, {}, 0.5f);
  const Material olive = material("Olive", 0.36f, 0.4f, 0.26f);
  const Material black = material("Seeker", 0.1f, 0.1f, 0.12f, {}, 0.8f);
  const Material yellow = material("Band", 0.85f, 0.75f, 0.2f);
  out.push_back({"weapons\\AIM9\\AIM9.x", encodeX({}, {missile(2.9f, 0.064f, white, black, false)})});
  // The rocket flies as the heat seeker's body, drawn smaller (its representation's scale).
  out.push_back({"weapons\\Rockets\\Rockets.x", encodeX({}, {missile(2.9f, 0.064f, white, black, false)})});
  out.push_back({"weapons\\AGM65\\AGM65.x", encodeX({}, {missile(2.5f, 0.15f, olive, black, true)})});
  // The yellow band has radius 0.145 around a body of 0.14, so it stands out by 5 mm. Its place at
  // z 0.6 to 0.7 is on the straight part, which ends at 0.836.
  out.push_back({"weapons\\Mk82\\Mk82.x", encodeX({}, {join({missile(2.2f, 0.14f, olive, olive, true),
                                                              withMaterial(cylinder(2, {0, 0, 0}, 0.6f, 0.145f, 0.7f, 0.145f, 8), yellow)})})});
  return out;
}

// Repeats by hand the paths and frame names that the builders above produce. Nothing ties the two
// together, so a part renamed in one place has to be renamed in the other. The rocket pod's frame
// file is not listed.
std::vector<DemoFrameModel> demoFrameModels() {
  const std::vector<std::string> jet = {"x3ds_AilerR", "x3ds_AilerL", "x3ds_FlapR", "x3ds_FlapL", "x3ds_ElevaR",
                                        "x3ds_ElevaL", "x3ds_Rudde", "x3ds_canopy", "x3ds_canopyB", "x3ds_pilot", "x3ds_LdgL", "x3ds_LdgR",
                                        "x3ds_LdgF", "x3ds_StationA", "x3ds_StationB", "x3ds_StationC",
                                        "x3ds_StationD", "x3ds_StationE", "x3ds_EngineR", "x3ds_EngineL",
                                        "x3ds_StationGun", "x3ds_EndWingL", "x3ds_EndWingR"};
  // The last value is true for exactly those models whose list holds x3ds_StationGun.
  return {
      {"Aircraft\\Viper\\Viper_h.xfr", jet, true, true},
      {"Aircraft\\Hornet\\Hornet_h.xfr", jet, true, true},
      {"Aircraft\\Hauler\\Hauler_h.xfr",
       {"x3ds_AilerR", "x3ds_AilerL", "x3ds_Rudde", "x3ds_canopy", "x3ds_LdgL", "x3ds_LdgR", "x3ds_LdgF", "x3ds_EndWingL",
        "x3ds_EndWingR"},
       false, false},
      {"Helicopters\\Cobra\\Cobra_h.xfr", {"x3ds_RotorA", "x3ds_RotorB", "x3ds_StationGun"}, false, true},
      {"Vehicles\\Truck\\Truck_h.xfr", {"x3ds_WheelsA", "x3ds_WheelsB"}, false, false},
      {"Vehicles\\Tank\\Tank_h.xfr", {"x3ds_Turret"}, false, false},
      {"Vehicles\\SamLauncher\\SamLauncher_h.xfr", {"x3ds_Turret", "x3ds_Launcher", "x3ds_Missile"}, false, false},
      {"Vehicles\\AAA\\AAA_h.xfr", {"x3ds_Turret", "x3ds_StationGun"}, false, true},
      {"Ships\\Frigate\\Frigate_h.xfr", {"x3ds_Radar", "x3ds_Turret"}, false, false},
  };
}

}  // namespace modelwriters
