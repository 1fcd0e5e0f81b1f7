// Received game messages of type 0, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 0
#include "net_dispatch_harness.h"
