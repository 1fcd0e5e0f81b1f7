// Received game messages of type 20, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 20
#include "net_dispatch_harness.h"
