#include "cockpit/cockpit_parts.h"


std::int32_t OffViewContacts::update() {
  if (!takeChange()) return 0;
  if (cockpitDisplayDataPtr) cockpitDisplayDataPtr->setOffViewContacts(nullptr, 0);
  return 1;
}
