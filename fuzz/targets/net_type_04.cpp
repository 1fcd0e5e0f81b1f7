// Received game messages of type 4, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 4
#include "net_dispatch_harness.h"
