// Received game messages of type 5, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 5
#include "net_dispatch_harness.h"
