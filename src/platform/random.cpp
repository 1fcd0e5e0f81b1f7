/*
 * Routes draws and seeding through one atomic pointer that does not own its source, which must
 * outlive its use.
 */
#include "platform/random.h"

#include <atomic>

namespace kov::platform {
namespace {
LinearCongruentialRandom builtIn;
std::atomic<RandomSource*> current{&builtIn};
}  // namespace

void setRandomSource(RandomSource* source) { current.store(source ? source : &builtIn); }
int randomNext() { return current.load()->next(); }
void randomSeed(std::uint32_t value) { current.load()->seed(value); }

}  // namespace kov::platform
