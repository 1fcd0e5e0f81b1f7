// Received game messages of type 27, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 27
#include "net_dispatch_harness.h"
