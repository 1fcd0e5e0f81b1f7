// Received game messages of type 23, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 23
#include "net_dispatch_harness.h"
