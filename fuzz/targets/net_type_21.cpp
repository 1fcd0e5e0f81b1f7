// Received game messages of type 21, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 21
#include "net_dispatch_harness.h"
