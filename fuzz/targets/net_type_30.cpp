// Received game messages of type 30, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 30
#include "net_dispatch_harness.h"
