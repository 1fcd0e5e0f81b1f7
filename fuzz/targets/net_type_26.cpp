// Received game messages of type 26, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 26
#include "net_dispatch_harness.h"
