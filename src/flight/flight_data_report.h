// Where the flight model's data-file problems go: the program shows them as a stop box
// through the active display and traces them. Tests install their own reporter.
#pragma once

#include <functional>
#include <string_view>

using FlightDataReporter = std::function<void(std::string_view caption, std::string_view text)>;

void reportFlightDataProblem(std::string_view caption, std::string_view text);
// Replaces the reporter (an empty function restores the stop box).
void setFlightDataReporter(FlightDataReporter reporter);
