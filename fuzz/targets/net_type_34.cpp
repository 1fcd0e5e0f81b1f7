// Received game messages of type 34, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 34
#include "net_dispatch_harness.h"
