// Received game messages of type 1, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 1
#include "net_dispatch_harness.h"
