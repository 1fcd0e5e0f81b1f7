// The engine that stands in while no real terrain engine runs: before start-up, after a
// failed start-up and after shutdown. It ignores its arguments and answers with constants
// (height 0.0, line of sight blocked, no hardware 3D), never writing through out pointers.
#pragma once

#include "terrain/terrain_engine.h"

// Overrides the TerrainEngine interface with empty or constant bodies, so that callers can go on
// making calls without a special path for a missing engine. It has no fields of its own, so no
// call here affects a later one and the calls may come in any order. Status results are 0 and
// handles are null. Out parameters keep whatever the caller put in them, so a caller must
// initialise them or test the result before reading them.
class NullTerrainEngine : public TerrainEngine {
 public:
  void Shutdown() override {}
  int Init(kov::platform::Display*, kov::platform::Surface*, const std::string&, int) override { return 0; }
  int SetSurface(kov::platform::Surface*) override { return 0; }
  int SetDirectDraw(kov::platform::Display*) override { return 0; }
  int ApplyView() override { return 0; }
  // The caller's structure keeps its earlier contents, and with no return value there is nothing
  // to show that it was not filled in.
  void GetViewSettings(ViewParams*) override {}
  void SetPlaneScale(float) override {}
  void SetHeightBase(int) override {}
  int PickTerrainPointAt(int, int, float*, float*, float*) override { return 0; }
  int ScreenToTerrain(int, int, float*, float*, float*) override { return 0; }
  // As in terrainLineOfSight, 0 means blocked, but no hit point comes with it here.
  int LineOfSight(float, float, float, float, float, float, float*, float*, float*) override { return 0; }
  int IsPointVisible(float, float, float, float*, float*, float*) override { return 0; }
  // Matches an unloaded TerrainTypeMap: type 0, with the value left unwritten.
  int GetTerrainType(int, int, int*) override { return 0; }
  // Kind 0 gets 0 as well, as from an unloaded TerrainTypeMap; a loaded map answers 1 for it.
  int IsTerrainOfKind(int, int, int) override { return 0; }
  int ProjectClamped(float, float, float, int*, int*, float*) override { return 0; }
  int Project(float, float, float, int*, int*, float*) override { return 0; }
  void UpdateClipPlanes(int) override {}
  // Zero is also an ordinary ground height, so this result cannot tell a caller that there is no
  // terrain.
  float GetHeight(float, float) override { return 0.0f; }
  float GetHeightNow(float, float) override { return 0.0f; }
  // Unlike terrainHeightAndNormal, which returns 1 and an upright normal even without a source,
  // this returns 0 and supplies no normal at all.
  int GetHeightAndNormal(float, float, float*, float*, float*, float*) override { return 0; }
  int ReapplyFieldOfView() override { return 0; }
  int SetFieldOfView(float) override { return 0; }
  int ApplyViewport() override { return 0; }
  void ClearMission() override {}
  void SetCamera(float, float, float, float, float, float) override {}
  int Render(int) override { return 0; }
  int SetupStreamDetail(int, int) override { return 0; }
  int InitObjectsLayer(kov::platform::Display*, kov::platform::Surface*, const std::string&, int) override {
    return 0;
  }
  int ApplyObjectViewSettings() override { return 0; }
  int ApplyObjectSettings() override { return 0; }
  int RenderObjects(int, DisplayRecord*, int, const DisplayRecord*) override { return 0; }
  int UpdateBlackout(float, int) override { return 0; }
  int DrawOverlayRect(const kov::platform::Rect*, int, int, int, int) override { return 0; }
  int LoadPalettes() override { return 0; }
  int WorldToTerrain(float*, float*, float*, float*) override { return 0; }
  int TerrainToWorld(float*, float*, float*, float*) override { return 0; }
  // The null handle can be passed on to the methods below that take one, since they ignore it.
  AnimationHandle LoadAnimation(const char*, const char*, int, float, int, int) override { return nullptr; }
  ModelHandle LoadObject(const char*, const char*, const char*, int, int, float, int, int) override {
    return nullptr;
  }
  ModelHandle LoadFrameObject(const char*, const char*, const char*, int, int, void*, float, int, int) override {
    return nullptr;
  }
  ModelHandle CreateBurnedCopy(ModelHandle, float) override { return nullptr; }
  int AssociateAnimation(AnimationHandle, int, float, float) override { return 0; }
  int StartEvent(const EffectEventDesc*) override { return 0; }
  int RemoveObject(int, void*) override { return 0; }
  int GetFrameCount(AnimationHandle) override { return 0; }
  int GetObjectDimensions(ModelHandle, float*, float*, float*) override { return 0; }
  int GetDeviceInfo() override { return 0; }
  TrailHandle CreateTrail(int, float, float, float, int, int, float) override { return nullptr; }
  int AddTrailPoint(TrailHandle, float, float, float) override { return 0; }
  int Invalidate() override { return 0; }
  int SelectView(int) override { return 0; }
};
