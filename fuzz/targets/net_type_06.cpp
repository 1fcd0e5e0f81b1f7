// Received game messages of type 6, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 6
#include "net_dispatch_harness.h"
