// Where the preference pages' controls lie, in page coordinates (edges included where a
// press is tested): the pages read them and the writers draw the pictures by them.
#pragma once

namespace prefs_layout {

struct Box {
  int left, top, right, bottom;
  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
  constexpr bool contains(int x, int y) const { return left <= x && x <= right && top <= y && y <= bottom; }
};

inline constexpr int kTrackX = 19, kTrackWidth = 400;
inline constexpr int kDefaultsX = 357, kDefaultsY = 330;

// Sound: the mute box and the speakers, music, engine, effects and speech sliders.
inline constexpr Box kMuteBox{8, 307, 68, 327};
inline constexpr Box kSoundSliders[5] = {
    {19, 17, 419, 32}, {19, 78, 419, 93}, {19, 139, 419, 164}, {19, 200, 419, 215}, {19, 261, 419, 276}};

// Graphics: four toggles and the terrain detail and two detail-level sliders.
inline constexpr Box kGraphicsToggles[4] = {
    {7, 306, 112, 326}, {112, 306, 217, 326}, {217, 306, 303, 326}, {303, 306, 423, 326}};
inline constexpr Box kGraphicsSliders[3] = {{19, 62, 419, 77}, {19, 148, 419, 163}, {19, 236, 419, 251}};

// Devices: the stick, rudder and throttle columns, upper choice on, lower off.
inline constexpr Box kDeviceChoices[3][2] = {{{25, 73, 102, 92}, {25, 108, 109, 127}},
                                             {{193, 73, 267, 92}, {193, 108, 276, 127}},
                                             {{317, 73, 394, 92}, {317, 108, 399, 127}}};
inline constexpr Box kDeviceMarkers[3] = {{28, 77, 39, 123}, {195, 77, 206, 123}, {321, 77, 332, 123}};

// Gameplay: the left and right switch columns and the three choices in the middle.
inline constexpr Box kGameplayLeft[7] = {{24, 45, 154, 78},   {24, 78, 154, 113},  {24, 113, 154, 148},
                                         {24, 148, 154, 183}, {24, 183, 154, 218}, {24, 218, 154, 253},
                                         {24, 253, 154, 287}};
inline constexpr Box kGameplayMiddle[3] = {{164, 45, 275, 78}, {164, 78, 275, 113}, {164, 113, 275, 148}};
inline constexpr Box kGameplayRight[4] = {{285, 45, 435, 78}, {285, 78, 435, 113}, {285, 113, 435, 148},
                                          {285, 148, 435, 183}};
inline constexpr int kScoreX = 290, kScoreY = 184, kScoreWidth = 151, kScoreHeight = 34, kScoreFrames = 25;

// The key page: the list and scroll-bar areas of its picture.
inline constexpr Box kKeyList{0, 53, 400, 323};
inline constexpr Box kKeyScroll{422, 53, 433, 323};

}  // namespace prefs_layout
