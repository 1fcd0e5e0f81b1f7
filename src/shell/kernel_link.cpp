// The shell's link to the simulation kernel and the network layer.
#include <array>
#include <string>
#include <vector>

#include "shell/simulation_link.h"

namespace {

class KernelLink final : public SimulationLink {
 public:
  void createManageUnit() override { manageUnit_ = true; }
  void destroyManageUnit() override { manageUnit_ = false; }
  bool manageUnitExists() const override { return manageUnit_; }
  int handleGameEvent(int, const std::int32_t*) override { return manageUnit_ ? 0 : -1; }
  bool simUnitExists() const override { return manageUnit_; }
  void stepSimulation() override {}
  bool simulationStopped() const override { return true; }

  bool netManagerExists() const override { return manageUnit_; }
  bool sessionRefreshOn() const override { return false; }
  void tickSessionRefresh() override {}
  bool sessionExists() const override { return manageUnit_; }
  void pollDisconnect() override {}
  bool networked() const override { return false; }
  bool hosting() const override { return false; }
  void pumpPeers() override {}
  bool hostTcpGame(const std::string&) override { return false; }
  bool joinTcpGame(const std::string&) override { return false; }
  void setLocalPlayerName(const std::string&) override {}
  void leaveSession() override {}
  void onSocketMessage(kov::platform::WindowHandle, unsigned, kov::platform::WPARAM, kov::platform::LPARAM) override {}
  void relayWindowMessage(unsigned, kov::platform::WPARAM, kov::platform::LPARAM) override {}

  void setCategoryVolume(int, int) override {}
  void setMuted(bool) override {}
  void resetCockpitMessageList() override { messages_.assign(40, std::string()); }

 private:
  bool manageUnit_ = false;
  std::vector<std::string> messages_;
};

}  // namespace

std::unique_ptr<SimulationLink> createKernelLink() { return std::make_unique<KernelLink>(); }
