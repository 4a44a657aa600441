// Must not build: the client's library does not link the publisher's, so
// the publisher's headers are not visible to it.
#include "publisher/release_driver.h"
