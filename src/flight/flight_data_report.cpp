/*
 * Hands each problem to the installed reporter or, when none is set, traces it and shows an error
 * box if a display is active.
 */
#include "flight/flight_data_report.h"

#include <string>
#include <utility>

#include "platform/display.h"
#include "platform/trace.h"

namespace {

// Being local to the function, the slot is constructed on first use, whatever the start-up order.
FlightDataReporter& reporterSlot() {
  static FlightDataReporter reporter;
  return reporter;
}

}  // namespace

void reportFlightDataProblem(std::string_view caption, std::string_view text) {
  if (const FlightDataReporter& reporter = reporterSlot()) {
    reporter(caption, text);
    return;
  }
  kov::platform::traceMessage(std::string(caption) + " - " + std::string(text));
  if (kov::platform::Display* display = kov::platform::activeDisplay())
    display->showErrorBox(std::string(caption), std::string(text));
}

void setFlightDataReporter(FlightDataReporter reporter) { reporterSlot() = std::move(reporter); }
