#include "entity/smoke_trail_list.h"

SmokeTrailList* smokeTrailListPtr = nullptr;

SmokeTrailList::~SmokeTrailList() {
  if (smokeTrailListPtr == this) smokeTrailListPtr = nullptr;
}
