/*
 * Turns the outcome of a HEAD request into the patch size that route planning sorts by.
 */
#include "client/route_probe.h"

#include "format/published_names.h"

namespace ranvik {

PatchSizeProbe HeadProbe(platform::HttpClient* client, const std::string& baseUrl) {
  return [client, baseUrl](const std::string& path) {
    platform::HttpReply reply;
    const Status status = client->Head(JoinUrl(baseUrl, path), &reply);
    if (status.IsNotFound()) return PatchSize{PatchSize::Kind::kMissing, 0};
    // Tested before the cast below, which would turn -1 into a huge known size.
    if (!status.ok() || reply.contentLength < 0) return PatchSize{PatchSize::Kind::kUnknown, 0};
    return PatchSize{PatchSize::Kind::kKnown, static_cast<uint64_t>(reply.contentLength)};
  };
}

}  // namespace ranvik
