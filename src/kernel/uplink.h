// The one way a lower layer calls an upper one. The lower layer declares an interface
// in its own header and calls it through UpLink<Interface>::get(), acting as if the
// service did not exist while nothing is installed. The upper layer that provides the
// service implements the interface; the world layer installs the implementations at
// start-up (WorldLinks) and removes them at shutdown, except the few whose object only
// the shell owns (the shell installs those itself). Tests install their own doubles
// with UpLink<Interface>::Scope.
#pragma once

template <typename Interface>
class UpLink {
 public:
  static Interface* get() { return _installed; }
  static void install(Interface* implementation) { _installed = implementation; }
  // Removes the implementation only when it is still the installed one.
  static void remove(const Interface* implementation) {
    if (_installed == implementation) _installed = nullptr;
  }

  // Installs an implementation for a scope and restores the previous one afterwards.
  class Scope {
   public:
    explicit Scope(Interface* implementation) : _previous(_installed) { _installed = implementation; }
    ~Scope() { _installed = _previous; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Interface* _previous;
  };

 private:
  static inline Interface* _installed = nullptr;
};
