// The world layer's start-up wiring: every interface a lower layer calls upward through
// UpLink is installed here, each with the implementation of the layer that provides the
// service. ManageUnit holds one WorldLinks for the life of the simulation singletons;
// tests hold one to run the lower layers with the real world above them.
#pragma once

#include <memory>

class WorldLinks {
 public:
  // Installs every link.
  WorldLinks();
  // Removes the links it installed (a link replaced meanwhile stays).
  ~WorldLinks();
  WorldLinks(const WorldLinks&) = delete;
  WorldLinks& operator=(const WorldLinks&) = delete;

 private:
  struct Implementations;
  std::unique_ptr<Implementations> _implementations;
};
