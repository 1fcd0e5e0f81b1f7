// Received game messages of type 8, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 8
#include "net_dispatch_harness.h"
