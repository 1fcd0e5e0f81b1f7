// Received game messages of type 9, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 9
#include "net_dispatch_harness.h"
