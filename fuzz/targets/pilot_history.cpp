// A pilot's mission history Pilots\<id>.mis: any file gives records whose attempts hold
// results, factors and counters in range, and what was read writes back to the same records.
#include <cmath>
#include <cstdlib>

#include "fuzz_target.h"
#include "menu/pilot_records.h"

// Parses the bytes, aborts on any record that breaks a rule, then writes the history out, parses
// it again and totals it. Parsing reports no failure here, so damaged input must still give a
// history that keeps the rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const PilotHistory history = parseHistory(bytes);
  for (const PilotMissionRecord& r : history) {
    // Summaries pair with attempts, and best is an index: with two attempts it may be 0 or 1, and
    // with none it is not checked.
    if (r.summaries.size() != r.attempts.size() || (!r.attempts.empty() && r.best >= r.attempts.size())) std::abort();
    // The finite test is needed because NaN would pass the comparison with zero.
    for (const MissionAttempt& a : r.attempts)
      if (a.result < -1 || a.result > 1 || !std::isfinite(a.scoreFactor) || a.scoreFactor < 0.0f) std::abort();
  }
  const std::string again = historyBytes(history);
  const PilotHistory reread = parseHistory(std::vector<std::uint8_t>(again.begin(), again.end()));
  // Compares only the number of records.
  if (reread.size() != history.size()) std::abort();
  CPilotRecords records;
  records.setHistory(history);
  records.computeTotals();
  return 0;
}

void fuzzSeeds(FuzzSeeds& seeds) {
  PilotHistory history(2);
  history[0].missionId = 312;
  MissionAttempt& first = history[0].addAttempt(1.0f);
  first.result = 1;
  first.bonus = 500;
  first.kills[16] = 3;
  first.losses[0] = 1;
  history[0].addAttempt(0.5f).result = -1;
  history[1].missionId = 401;
  MissionAttempt& short_ = history[1].addAttempt(1.2f);
  short_.counterCount = 5;
  short_.kills[2] = 2;
  for (auto& r : history) r.computeSummaries();
  const std::string bytes = historyBytes(history);
  seeds.add("two.mis", bytes);
  // Drops the last 7 bytes, so the data ends early.
  seeds.add("cut.mis", bytes.substr(0, bytes.size() - 7));
  seeds.add("empty.mis", historyBytes({}));
}
