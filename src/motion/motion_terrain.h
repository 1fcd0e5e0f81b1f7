// The terrain facade the motion models ask for heights, normals, sight lines and terrain
// kinds. It is absent (null) until the program installs its facade; every motion function
// that uses it tests for it first and falls back to its own answer.
#pragma once

class BrixAPI;

// Installs the facade (not owned); null makes the terrain absent again.
void setMotionTerrain(BrixAPI* terrain);
BrixAPI* motionTerrain();
