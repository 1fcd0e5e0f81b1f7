// Received game messages of type 17, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 17
#include "net_dispatch_harness.h"
