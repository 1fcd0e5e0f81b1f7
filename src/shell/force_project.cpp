/*
 * Turns the text of a force-feedback project into a list of named effects and hands them out by
 * name. load checks a file's size, reads it and passes the text to parse, which goes line by line
 * and gives each key to setKey, where tables of names, ranges and fields do the work. The first
 * bad line ends the parsing with its number and a reason, so a project is either complete or not
 * there. Names may repeat: effects returns the entries of a name in text order, and
 * CDirectInput::createEffect fills an effect's slots from that list.
 */
#include "shell/force_project.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/file_io.h"
#include "platform/text.h"

using kov::platform::ForceEffectParams;
using kov::platform::ForceKind;

namespace {

// In microseconds this is a little under 36 minutes; it is also the largest value that fits the
// fields.
constexpr std::int32_t kMaxTime = 0x7FFFFFFF;

struct KindName {
  const char* name;
  ForceKind kind;
};
constexpr KindName kKinds[] = {{"sine", ForceKind::kSine},         {"square", ForceKind::kSquare},
                               {"triangle", ForceKind::kTriangle}, {"spring", ForceKind::kSpring},
                               {"constant", ForceKind::kConstant}, {"custom", ForceKind::kCustom}};

// The integer keys: name, lowest and highest value, and the field they set.
struct IntKey {
  const char* name;
  std::int32_t lowest, highest;
  std::int32_t ForceEffectParams::*field;
};
// Direction and phase end at 35999 because a full turn of 36000 is 0 again.
constexpr IntKey kIntKeys[] = {
    {"duration", -1, kMaxTime, &ForceEffectParams::durationUs},
    {"gain", 0, 10000, &ForceEffectParams::gain},
    {"direction", 0, 35999, &ForceEffectParams::direction},
    {"magnitude", -10000, 10000, &ForceEffectParams::magnitude},
    {"period", 1, kMaxTime, &ForceEffectParams::periodUs},
    {"offset", -10000, 10000, &ForceEffectParams::offset},
    {"phase", 0, 35999, &ForceEffectParams::phase},
    {"attack-time", 0, kMaxTime, &ForceEffectParams::attackUs},
    {"attack-level", 0, 10000, &ForceEffectParams::attackLevel},
    {"fade-time", 0, kMaxTime, &ForceEffectParams::fadeUs},
    {"fade-level", 0, 10000, &ForceEffectParams::fadeLevel},
    {"sample-period", 1, kMaxTime, &ForceEffectParams::samplePeriodUs},
};

// The per-axis keys of a spring: x- or y- and what they set.
enum class AxisField { kCoefficient, kPositive, kNegative, kSaturation, kDeadBand };
struct AxisKey {
  const char* name;
  AxisField field;
};
constexpr AxisKey kAxisKeys[] = {{"coefficient", AxisField::kCoefficient},
                                 {"positive", AxisField::kPositive},
                                 {"negative", AxisField::kNegative},
                                 {"saturation", AxisField::kSaturation},
                                 {"deadband", AxisField::kDeadBand}};

// The limits are themselves 32-bit, so a value within them survives the cast.
std::optional<std::int32_t> number(std::string_view text, std::int32_t lowest, std::int32_t highest) {
  const auto value = kov::platform::parseInteger(text, lowest, highest);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

// Sets one key; an empty result is success, otherwise the reason.
std::string setKey(ForceEffectParams* e, std::string_view key, std::string_view value) {
  for (const IntKey& k : kIntKeys) {
    if (key != k.name) continue;
    const auto v = number(value, k.lowest, k.highest);
    if (!v) return std::string(key) + " is " + std::to_string(k.lowest) + ".." + std::to_string(k.highest);
    e->*k.field = *v;
    return {};
  }
  if (key == "samples") {
    // A second samples key replaces the first, as the later of two equal keys wins for the other
    // fields too.
    e->samples.clear();
    // For "5,-7" the first pass stores 5 and leaves "-7"; the second finds no comma and empties
    // the text. A comma at the very end is accepted, and an empty value gives an empty list, which
    // parse refuses for a custom effect.
    while (!value.empty()) {
      const std::size_t comma = value.find(',');
      const auto v = number(value.substr(0, comma), -10000, 10000);
      if (!v) return "samples are -10000..10000, separated by commas";
      if (e->samples.size() >= ForceProject::kMaxSamples) return "more than 1000 samples";
      e->samples.push_back(static_cast<std::int16_t>(*v));
      value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    }
    return {};
  }
  // "y-deadband" gives axis 1 and the table name "deadband"; an axis key that is not in the table
  // falls through to the unknown key below.
  if (key.size() > 2 && (key[0] == 'x' || key[0] == 'y') && key[1] == '-') {
    const std::size_t axis = key[0] == 'x' ? 0 : 1;
    for (const AxisKey& k : kAxisKeys) {
      if (key.substr(2) != k.name) continue;
      const auto v = number(value, 0, 10000);
      if (!v) return std::string(key) + " is 0..10000";
      switch (k.field) {
        case AxisField::kCoefficient: e->positiveCoefficient[axis] = e->negativeCoefficient[axis] = *v; break;
        case AxisField::kPositive: e->positiveCoefficient[axis] = *v; break;
        case AxisField::kNegative: e->negativeCoefficient[axis] = *v; break;
        case AxisField::kSaturation: e->saturation[axis] = *v; break;
        case AxisField::kDeadBand: e->deadBand[axis] = *v; break;
      }
      return {};
    }
  }
  return "unknown key " + std::string(key);
}

}  // namespace

std::optional<ForceProject> ForceProject::parse(std::string_view text, std::string* error) {
  ForceProject project;
  std::size_t lineNumber = 0;
  auto fail = [&](const std::string& why) -> std::optional<ForceProject> {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  // No line has been read yet, so this reason carries the number 0.
  if (text.size() > kMaxBytes) return fail("larger than a project file may be (1 MiB)");
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    const std::vector<std::string_view> w = kov::platform::splitWords(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] != "effect" || w.size() < 3) return fail("expected: effect NAME KIND key=value ...");
    ForceEffectParams effect;
    bool known = false;
    for (const KindName& k : kKinds) {
      if (w[2] != k.name) continue;
      effect.kind = k.kind;
      known = true;
    }
    if (!known) return fail("unknown effect kind " + std::string(w[2]));
    for (std::size_t i = 3; i < w.size(); ++i) {
      const std::size_t eq = w[i].find('=');
      if (eq == std::string_view::npos) return fail("expected key=value, not " + std::string(w[i]));
      const std::string why = setKey(&effect, w[i].substr(0, eq), w[i].substr(eq + 1));
      if (!why.empty()) return fail(why);
    }
    // Tested after the whole line, since samples may stand anywhere among the keys.
    if (effect.kind == ForceKind::kCustom && effect.samples.empty()) return fail("a custom effect needs samples");
    if (project._effects.size() >= kMaxEffects) return fail("more than 256 effects");
    // The name is copied, as w only points into the caller's text.
    project._effects.emplace_back(std::string(w[1]), std::move(effect));
  }
  return project;
}

std::optional<ForceProject> ForceProject::load(const std::string& path, std::string* error) {
  std::error_code ec;
  // The size is asked first so that an oversized file is not read into memory; parse repeats the
  // test for text that comes from elsewhere.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxBytes) {
    if (error) *error = ec ? "cannot be read" : "larger than a project file may be (1 MiB)";
    return std::nullopt;
  }
  const auto text = kov::platform::readFileText(path);
  if (!text) {
    if (error) *error = "cannot be read";
    return std::nullopt;
  }
  return parse(*text, error);
}

// The caller gets copies, and an unknown name gives an empty list. Letter case counts.
std::vector<ForceEffectParams> ForceProject::effects(std::string_view name) const {
  std::vector<ForceEffectParams> found;
  for (const auto& [n, e] : _effects)
    if (n == name) found.push_back(e);
  return found;
}
