// Received game messages of type 18, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 18
#include "net_dispatch_harness.h"
