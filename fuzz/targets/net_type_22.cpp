// Received game messages of type 22, through the communicator's dispatch.
#define KOV_NET_FUZZ_TYPE 22
#include "net_dispatch_harness.h"
