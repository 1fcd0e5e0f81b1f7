// Received game messages of type 29, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 29
#include "net_dispatch_harness.h"
