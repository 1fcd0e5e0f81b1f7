// Received game messages of type 2, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 2
#include "net_dispatch_harness.h"
