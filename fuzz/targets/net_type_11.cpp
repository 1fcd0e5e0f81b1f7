// Received game messages of type 11, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 11
#include "net_dispatch_harness.h"
