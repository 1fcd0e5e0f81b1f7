// Received game messages of type 32, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 32
#include "net_dispatch_harness.h"
