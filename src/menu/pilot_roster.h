// The pilot roster: Pilots\dat.dat holds the index of the current pilot and one 36-byte
// record per pilot (name, callsign, id, photo). CPilotRoster is the pilot log's list window
// over it and keeps the roster's rules: new ids, names and callsigns, removing a pilot,
// logging in, and dropping a pilot left blank when the roster closes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "menu/skin_list_box.h"
#include "menu/skin_scroll_bar.h"

class CPilotLogScreen;

struct PilotRecord {
  static constexpr std::size_t kBytes = 36;
  static constexpr std::size_t kNameSize = 11;      // 10 characters and the zero
  static constexpr std::size_t kCallsignSize = 13;  // 12 characters and the zero
  static constexpr std::uint32_t kOwnPhoto = 14;    // photo numbers from here on: Pilots\<id>.bmp

  std::array<char, kNameSize> name{};
  std::array<char, kCallsignSize> callsign{};
  std::uint32_t id = 0;
  std::uint32_t photo = 0;

  std::string nameText() const;
  std::string callsignText() const;
  void setName(const std::string& text);
  void setCallsign(const std::string& text);
  bool blank() const { return name[0] == 0 && callsign[0] == 0; }
};

struct RosterFile {
  std::uint32_t current = 0;
  std::vector<PilotRecord> pilots;
};

// dat.dat's bytes and their reader (a name always ends within its field).
std::string rosterBytes(const RosterFile& roster);
RosterFile parseRoster(const std::vector<std::uint8_t>& bytes);

// The rows of the list: the pilots' names, centred.
class CPilotRosterList : public CSkinListBox {
 public:
  void setRoster(class CPilotRoster* roster) { _roster = roster; }
  void drawItem(Item item, kov::platform::Surface& target, const kov::platform::Rect& rect, bool selected) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  CPilotRoster* _roster = nullptr;
};

class CPilotRoster : public SkinWnd {
 public:
  static constexpr int kVisibleRows = 11;
  static constexpr std::uint32_t kFirstId = 14;
  static constexpr const char* kDefaultName = "Pilot";
  static constexpr const char* kDefaultCallsign = "Rookie";

  // Reads the roster of the pilot folder; without dat.dat one default pilot.
  explicit CPilotRoster(std::filesystem::path folder, CPilotLogScreen* screen = nullptr);
  ~CPilotRoster() override;

  // The list window at (x, y) of parent; loads the current pilot's history.
  bool create(kov::platform::Window* parent, int x, int y);
  void destroyWindow();

  std::uint32_t nextPilotId() const;
  bool setPilotName(const std::string& text);
  // Refused for an empty text and for another pilot's callsign (case counts).
  int setCallsign(const std::string& text);  // 0 set, 26 empty, 27 taken
  void setPhoto(std::uint32_t number);
  bool isBlankPilot() const;
  bool newPilot();
  void removePilot();
  bool login();
  // Selecting a row: the shown page is left first; false when it refused.
  bool selectPilot(int index);
  // The blank pilot goes and the roster file is written.
  void onDestroy();
  bool writeRoster() const;

  const std::vector<PilotRecord>& pilots() const { return _pilots; }
  PilotRecord* current();
  const PilotRecord* current() const { return const_cast<CPilotRoster*>(this)->current(); }
  int currentIndex() const { return _current; }
  const std::filesystem::path& folder() const { return _folder; }
  CPilotRosterList& list() { return _list; }
  CSkinScrollBar& scrollBar() { return _scroll; }

  void paint(kov::platform::Surface& target, int x, int y) override;
  kov::platform::LRESULT windowProc(unsigned message, kov::platform::WPARAM wParam,
                                    kov::platform::LPARAM lParam) override;

 private:
  void deletePilotFiles(std::uint32_t id) const;
  void refillList();
  void syncScroll();

  std::filesystem::path _folder;
  CPilotLogScreen* _screen;
  std::vector<PilotRecord> _pilots;
  int _current = 0;
  bool _written = false;
  Picture _background, _item, _hiItem, _slider, _listArea, _scrollArea;
  CPilotRosterList _list;
  CSkinScrollBar _scroll;
};
