// The entity framework's answers to what the game-event routing asks of the entities.
// Installed once at start-up.
#pragma once

// Installs the entity framework's services for the routing (idempotent).
void installEntityKernelServices();
// Removes them again (tests, shutdown).
void removeEntityKernelServices();
