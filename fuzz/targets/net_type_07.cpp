// Received game messages of type 7, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 7
#include "net_dispatch_harness.h"
