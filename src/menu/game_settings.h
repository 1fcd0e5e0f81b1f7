// CGameSettings, the one object through which the front end and the simulation share the
// player's choices: the mission about to be flown and who flies it, the briefing map's view,
// the sound, graphics, device and gameplay preferences (each with a default copy), the score
// factor the gameplay options imply and the key-assignment table. The preferences and the
// key table are kept in prefs.dat (magic "PREFS", 4,329 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "menu/key_table.h"

struct ViewParams;

// What the pilot history answers for the scramble choice: a mission was flown when it has
// an attempt, passed when an attempt has a positive result.
class MissionHistoryView {
 public:
  virtual ~MissionHistoryView() = default;
  virtual bool flown(int missionId) const = 0;
  virtual bool passed(int missionId) const = 0;
};

class CGameSettings {
 public:
  static constexpr std::size_t kNameSize = 20;  // rank, pilot name and callsign, with the zero
  static constexpr std::size_t kPrefsFileSize = 4329;
  static constexpr std::size_t kMapLayers = 17;
  static constexpr std::size_t kGameplayWords = 13;

  CGameSettings();

  // The choices.
  std::int32_t missionId = 0;  // signed: the launch and the screens pass it as an int
  std::uint32_t pilotId = 0;
  std::uint32_t aircraftType = 16;
  std::uint32_t side = 2;
  std::array<char, kNameSize> rankName{};
  std::array<char, kNameSize> pilotName{};
  std::array<char, kNameSize> callsign{};
  // The briefing map's view.
  std::uint32_t briefingOn = 1;
  std::array<std::uint32_t, kMapLayers> mapLayerFlags{};
  std::uint32_t selectedFlight = 0;
  float mapZoom = 1.0f;
  float mapOffsetX = 0.0f;
  float mapOffsetY = 0.0f;
  std::uint32_t prefsPage = 1;
  // Sound.
  std::uint32_t soundMuted = 0;
  float engineVolume = 0.8f;
  float effectsVolume = 1.0f;
  float speechVolume = 1.0f;
  float musicVolume = 1.0f;
  struct SoundValues {
    std::uint32_t muted = 0;
    float engine = 0.8f, effects = 1.0f, speech = 1.0f, music = 1.0f;
  } soundDefaults;
  // Graphics.
  std::uint32_t graphicsToggle1 = 1;
  std::uint32_t viewWord1 = 1;
  std::uint32_t viewWord13 = 1;
  std::uint32_t hardware3D = 1;
  float terrainDetail = 0.75f;
  float detailLevel1 = 1.0f;
  float detailLevel2 = 1.0f;
  struct GraphicsValues {
    std::uint32_t toggle1 = 1, viewWord1 = 1, viewWord13 = 1, hardware3D = 1;
    float terrainDetail = 0.75f, detailLevel1 = 1.0f, detailLevel2 = 1.0f;
  } graphicsDefaults;
  // Devices.
  std::uint32_t stickAxesOn = 1;
  std::uint32_t throttleAxisOn = 0;
  std::uint32_t rudderAxisOn = 0;
  std::array<std::uint32_t, 3> deviceDefaults{1, 0, 0};
  // Gameplay words, in this order.
  std::uint32_t simOption10 = 0, simOption11 = 0, simOption12 = 0, simOption13 = 0, simOption14 = 0, simOption15 = 1,
                simOption16 = 0, simOption9 = 0, simOption7 = 0, simOption8 = 0, simOption6 = 0, simOption17 = 0,
                simOption20 = 1;
  std::array<std::uint32_t, kGameplayWords> gameplayDefaults{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  float scoreFactor = 1.0f;
  KeyTable keyTable = defaultKeyTable();

  // The multiplayer revival rules the simulation asks the shell for (KOV.ibx values, not
  // stored in prefs.dat).
  int revivalLimit = 4;
  int revivalDelay = 1;
  // The unlock words (KOV.ibx [FrontEnd] UnlockName, UnlockCallsign).
  std::string unlockName = "pour tea";
  std::string unlockCallsign = "big owl";

  // Reads prefs.dat. The graphics values and their defaults come from the machine's view
  // settings when given; a missing, empty, foreign or short file keeps the defaults for what
  // it does not hold, and a word out of its range keeps its default.
  void load(const std::string& path, const ViewParams* machineView = nullptr, int machineHardware3D = -1);
  // Reads the unlock words of KOV.ibx [FrontEnd] (the defaults stay when they are missing).
  void readFrontEndSettings(const std::string& kovIbx);
  // Writes prefs.dat whole (a temporary file renamed over the old one); false when it cannot
  // be written, the old file then stays.
  bool save(const std::string& path) const;
  // The file's bytes as save writes them.
  std::string prefsBytes() const;

  void updateScoreFactor(bool forceFull);
  void resetChoices();
  void resetMapView();
  // Hands the option words to the simulation's SimPreferences.
  void applyPreferences() const;

  bool isUnlockPilot() const;
  // A mission id 401..407; draws come from the program's seeded random source.
  int pickScrambleMission(const MissionHistoryView& history) const;
  bool isNetMission() const { return isNetMission(missionId); }
  static bool isNetMission(int id) { return id >= 511 && id <= 519; }
  bool isSeries200Mission() const { return missionId >= 200 && missionId <= 299; }
  static bool hasPredecessor(int id);

  // The zero-ended text of a name field and its setter (cut to 19 characters).
  static std::string text(const std::array<char, kNameSize>& field);
  static void setText(std::array<char, kNameSize>& field, std::string_view value);

  // The gameplay words in field order (for the preferences page and the file).
  std::array<std::uint32_t*, kGameplayWords> gameplayWords();
};

CGameSettings& gameSettings();
