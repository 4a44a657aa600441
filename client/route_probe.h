// The sizes of published patches, asked of the server with HEAD requests.
#ifndef RANVIK_CLIENT_ROUTE_PROBE_H_
#define RANVIK_CLIENT_ROUTE_PROBE_H_

#include <string>

#include "client/update_routes.h"
#include "platform/http.h"

namespace ranvik {

// A probe that asks `client` for each path below `baseUrl`: a length for a
// 200 that announces one, missing for a 404, and unknown otherwise, so that
// a server that fails a HEAD still has its patch tried after the routes of
// known size. `client` must outlive the probe.
PatchSizeProbe HeadProbe(platform::HttpClient* client, const std::string& baseUrl);

}  // namespace ranvik

#endif  // RANVIK_CLIENT_ROUTE_PROBE_H_
