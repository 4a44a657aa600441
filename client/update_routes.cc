#include "client/update_routes.h"

#include <algorithm>

#include "format/published_names.h"
#include "format/release_names.h"

namespace ranvik {
namespace {

// Asks for the patch's size; false when the server does not have it.
bool ProbeStep(const PatchSizeProbe& probe, RouteStep* step) {
  const PatchSize size = probe(step->path);
  if (size.kind == PatchSize::Kind::kMissing) return false;
  step->sizeKnown = size.kind == PatchSize::Kind::kKnown;
  step->size = step->sizeKnown ? size.bytes : 0;
  return true;
}

RouteStep PatchStep(const std::vector<Release>& manifest, uint32_t fromVersion, size_t to) {
  RouteStep step;
  step.path = PatchPath(fromVersion, manifest[to].version);
  step.fromVersion = fromVersion;
  step.to = to;
  return step;
}

// The position of `version` in the manifest, or the manifest's size.
size_t FindRelease(const std::vector<Release>& manifest, uint32_t version) {
  const auto found = std::lower_bound(manifest.begin(), manifest.end(), version,
                                      [](const Release& release, uint32_t v) { return release.version < v; });
  if (found == manifest.end() || found->version != version) return manifest.size();
  return static_cast<size_t>(found - manifest.begin());
}

// The patches from release `from` to each next one up to `target`; false
// when one of them is missing.
bool ProbeChain(const std::vector<Release>& manifest, size_t from, size_t target, const PatchSizeProbe& probe,
                Route* chain) {
  for (size_t k = from; k < target; ++k) {
    chain->steps.push_back(PatchStep(manifest, manifest[k].version, k + 1));
    if (!ProbeStep(probe, &chain->steps.back())) return false;
  }
  return true;
}

Route FullCopy(const std::vector<Release>& manifest, size_t target) {
  RouteStep step;
  step.path = manifest[target].fullPath;
  step.to = target;
  step.sizeKnown = true;
  step.size = manifest[target].fullSize;
  return Route{RouteKind::kFull, {step}};
}

}  // namespace

bool Route::SizeKnown() const {
  return std::all_of(steps.begin(), steps.end(), [](const RouteStep& step) { return step.sizeKnown; });
}

uint64_t Route::Size() const {
  uint64_t total = 0;
  for (const RouteStep& step : steps) total += step.size;
  return total;
}

bool IsUpToDate(const LocalDatabase& local, const Release& target) {
  return local.valid && local.version == target.version &&
         (local.sha256 == target.sha256 || local.recordsSha256 == target.recordsSha256);
}

std::vector<Route> PlanRoutes(const std::vector<Release>& manifest, size_t target, const LocalDatabase& local,
                              const PatchSizeProbe& probe) {
  std::vector<Route> routes;
  // Patches lead only upwards, from the records of a listed release: a
  // database at the target version that is not the release has no patch, and
  // one whose records are not its version's release cannot take one.
  const size_t from = FindRelease(manifest, local.version);
  const bool patchable = local.valid && local.version < manifest[target].version &&
                         (from == manifest.size() || manifest[from].recordsSha256 == local.recordsSha256);
  if (patchable) {
    Route direct{RouteKind::kDirect, {PatchStep(manifest, local.version, target)}};
    if (ProbeStep(probe, &direct.steps.back())) routes.push_back(direct);
    // When the local release is the one right before the target, the chain is the direct patch.
    Route chain{RouteKind::kChain, {}};
    if (from + 1 < target && target - from <= kLongestChain && ProbeChain(manifest, from, target, probe, &chain)) {
      routes.push_back(chain);
    }
  }
  const bool hasFullCopy = !manifest[target].fullPath.empty();
  if (hasFullCopy) routes.push_back(FullCopy(manifest, target));
  // A patch whose size the server does not tell is still tried before the
  // full copy, which is the largest download there is.
  const uint64_t fullSize = hasFullCopy ? manifest[target].fullSize : UINT64_MAX;
  const auto likelySize = [fullSize](const Route& route) { return route.SizeKnown() ? route.Size() : fullSize; };
  std::stable_sort(routes.begin(), routes.end(),
                   [&](const Route& a, const Route& b) { return likelySize(a) < likelySize(b); });
  return routes;
}

std::string DescribeRoute(const Route& route) {
  switch (route.kind) {
    case RouteKind::kDirect:
      return "direct patch " + route.steps.front().path;
    case RouteKind::kChain:
      return "chain of " + std::to_string(route.steps.size()) + " patches from " +
             VersionText(route.steps.front().fromVersion);
    case RouteKind::kFull:
      break;
  }
  return "full copy " + route.steps.front().path;
}

}  // namespace ranvik
