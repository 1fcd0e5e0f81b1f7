// Flies every demo aircraft type through its performance table and prints the measured
// figures beside the class figures: `flightcheck [step seconds [type [manoeuvre]]]`.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "flightcheck/flight_check.h"

namespace {

// Numbers are cut, not rounded: std::to_string writes six decimals, and the text is kept up to the
// point plus one or two digits. So 7.126456 prints as 7.12 and 512.380000 as 512.3. A non-finite
// value marks a failed manoeuvre and prints as "failed".
void row(const char* type, const char* manoeuvre, const flightcheck::Figure& f, const char* unit, const char* classFigure) {
  std::string measured = std::isfinite(f.value) ? std::to_string(f.value) : std::string("failed");
  if (std::isfinite(f.value)) measured = measured.substr(0, measured.find('.') + (std::fabs(f.value) < 10.0 ? 3 : 2));
  std::string extra;
  if (f.atKtas > 0.0 && std::string(unit) != "KTAS") extra = " at " + std::to_string(std::lround(f.atKtas)) + " KTAS";
  if (!f.note.empty()) extra += (extra.empty() ? " (" : ", ") + f.note + (extra.empty() ? ")" : "");
  if (!f.note.empty() && extra.back() != ')' && extra.find('(') != std::string::npos) extra += ")";
  std::printf("| %s | %s | %s %s%s | %s |\n", type, manoeuvre, measured.c_str(), unit, extra.c_str(), classFigure);
  // Each row can follow a long flight, so it is flushed at once; redirected output would otherwise
  // stay in the buffer.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const double step = argc > 1 ? std::atof(argv[1]) : 0.1;
  // Written as a negation so that NaN is refused too. Text that is no number becomes 0 in atof and
  // also ends here.
  if (!(step > 0.0 && step <= 1.0)) {
    std::fprintf(stderr, "usage: flightcheck [step in seconds, 0 .. 1]\n");
    return 2;
  }
  flightcheck::FlightRange range(KOV_CONTENT_DIR, step);
  if (!range.ready()) {
    std::fprintf(stderr, "flightcheck: the aircraft data of %s could not be written\n", KOV_CONTENT_DIR);
    return 1;
  }
  for (const flightcheck::ClassTable& table : flightcheck::classTables()) {
    std::printf("\n%s (%s)\n\n| type | manoeuvre | flown | class figure |\n|---|---|---|---|\n", table.type->name,
                table.className);
    if (argc > 2 && std::string(argv[2]) != table.type->name) continue;
    // The type must match its whole name, but a manoeuvre matches on part of its label, so one
    // argument can select several rows.
    for (const flightcheck::ClassRow& r : table.rows)
      if (argc <= 3 || std::string(r.label).find(argv[3]) != std::string::npos) row(table.type->name, r.label, range.fly(table.type->code, r), r.unit,
                                                   r.classText);
  }
  // The result is 0 even when a manoeuvre failed or missed its class band; the figures are
  // printed, not judged.
  return 0;
}
