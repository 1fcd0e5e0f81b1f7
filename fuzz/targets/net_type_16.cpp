// Received game messages of type 16, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 16
#include "net_dispatch_harness.h"
