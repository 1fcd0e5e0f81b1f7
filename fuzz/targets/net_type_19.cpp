// Received game messages of type 19, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 19
#include "net_dispatch_harness.h"
