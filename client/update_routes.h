// The routes by which a client reaches the newest release, and the order in
// which it tries them: the direct patch from its version, the chain of
// patches from release to release, and the full copy, smallest download
// first, in that order of preference when sizes are equal. A route whose size
// the server does not tell counts as large as the full copy, and so comes
// right before it; a patch that the server does not have drops its route, and
// a database whose records are not its version's release takes no patch.
//
// Plain functions over values; safe from any thread.
#ifndef RANVIK_CLIENT_UPDATE_ROUTES_H_
#define RANVIK_CLIENT_UPDATE_ROUTES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ranvik {

// One release of the manifest, as the planning needs it.
struct Release {
  uint32_t version = 0;
  uint32_t recordCount = 0;
  uint64_t size = 0;
  std::string sha256;         // 64 lowercase hexadecimal digits, of the database file
  std::string recordsSha256;  // of its records (format/records_digest.h)
  std::string fullPath;       // where its full copy lies, relative to the base URL; empty without one
  uint64_t fullSize = 0;
};

// The database that the client holds.
struct LocalDatabase {
  bool valid = false;  // a database stands at DB
  uint32_t version = 0;
  std::string sha256;
  std::string recordsSha256;
};

enum class RouteKind { kDirect, kChain, kFull };

// One file of a route: a patch that leads from `fromVersion`, or the full
// copy, giving the manifest's release `to` (an index into the manifest).
struct RouteStep {
  std::string path;  // relative to the base URL
  uint32_t fromVersion = 0;  // a patch's older version; unused for the full copy
  size_t to = 0;
  bool sizeKnown = false;
  uint64_t size = 0;
};

struct Route {
  RouteKind kind;
  std::vector<RouteStep> steps;

  bool SizeKnown() const;
  uint64_t Size() const;  // the sum of the steps' sizes; meaningful when known
};

// What the server says about a patch without sending it.
struct PatchSize {
  enum class Kind { kKnown, kUnknown, kMissing };
  Kind kind;
  uint64_t bytes;  // for kKnown
};
using PatchSizeProbe = std::function<PatchSize(const std::string& path)>;

// The most links of a chain that are probed and tried: a client that is
// further behind takes the direct patch or the full copy, so that a manifest
// of thousands of releases never costs thousands of requests. One update thus
// makes at most 2 + 2 * (2 + kLongestChain) requests, each with its retries.
constexpr size_t kLongestChain = 64;

// True when DB already is release `target`: its version, and its SHA-256 or
// its records digest.
bool IsUpToDate(const LocalDatabase& local, const Release& target);

// The routes from `local` to manifest[target] that exist, in the order to try
// them. `manifest` lists releases in ascending order of version; `probe` is
// asked for each patch's size, the links of a chain only up to the first
// missing one, and those of a chain of more than kLongestChain links never. The full copy is among them when the target has one.
std::vector<Route> PlanRoutes(const std::vector<Release>& manifest, size_t target, const LocalDatabase& local,
                              const PatchSizeProbe& probe);

// "direct patch 20261220/20261120-20261220.dif", "chain of 2 patches from
// 20261120", "full copy full/20261220.dat.lzma".
std::string DescribeRoute(const Route& route);

}  // namespace ranvik

#endif  // RANVIK_CLIENT_UPDATE_ROUTES_H_
