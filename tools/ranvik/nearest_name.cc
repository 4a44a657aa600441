#include "tools/ranvik/nearest_name.h"

#include <algorithm>

namespace ranvik_cli {
namespace {

// The optimal string alignment distance: edits as NearestName counts them,
// no text edited twice.
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j]: the distance between the first i characters of a and the first j of b.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, replace});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(const std::string& given, const std::vector<std::string>& known) {
  const size_t allowed = std::max<size_t>(1, given.size() / 3);
  std::string nearest;
  size_t best = allowed + 1;
  for (const std::string& name : known) {
    const size_t distance = EditDistance(given, name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

std::string DidYouMean(const std::string& given, const std::vector<std::string>& known, const std::string& prefix) {
  const std::string nearest = NearestName(given, known);
  return nearest.empty() ? "" : " (did you mean \"" + prefix + nearest + "\"?)";
}

}  // namespace ranvik_cli
