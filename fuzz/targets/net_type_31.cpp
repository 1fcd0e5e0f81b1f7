// Received game messages of type 31, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 31
#include "net_dispatch_harness.h"
