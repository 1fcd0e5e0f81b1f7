// Received game messages of type 33, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 33
#include "net_dispatch_harness.h"
