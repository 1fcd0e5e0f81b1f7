// Received game messages of type 28, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 28
#include "net_dispatch_harness.h"
