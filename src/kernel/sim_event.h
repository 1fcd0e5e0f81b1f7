// The abstract scheduled event. Every simulated activity is a SimEvent on the SimUnit
// scheduler; a concrete event usually holds a pointer to the object it acts on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class SimEvent {
 public:
  virtual ~SimEvent() = default;
  // Runs the event.
  virtual void execute() = 0;
  // A new heap copy of the event (null when it cannot be made).
  virtual std::unique_ptr<SimEvent> clone() const = 0;
  // "File: <header> Class: <class>" for diagnostics.
  virtual std::string describe() const = 0;
};

// The standard description text of an event class declared in header.
inline std::string describeEventClass(std::string_view header, std::string_view className) {
  std::string text = "File: ";
  text += header;
  text += " Class: ";
  text += className;
  return text;
}
