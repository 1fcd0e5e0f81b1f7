// Received game messages of type 12, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 12
#include "net_dispatch_harness.h"
