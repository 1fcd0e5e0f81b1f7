// The entity framework's answers to what the simulation kernel asks of the entities
// (the kernel cannot name the entity classes itself). Installed once at start-up.
#pragma once

// Installs the entity framework's services into the kernel (idempotent).
void installEntityKernelServices();
// Removes them again (tests, shutdown).
void removeEntityKernelServices();
