// Received game messages of type 13, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 13
#include "net_dispatch_harness.h"
