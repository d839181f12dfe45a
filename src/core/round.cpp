#include "core/round.h"

#include <algorithm>
#include <utility>

std::optional<std::string> ShuffleRound::next(const std::vector<std::string>& listing, const Usable& usable,
                                              const Random& random, const std::string& shown) {
  const std::unordered_set<std::string> present(listing.begin(), listing.end());
  // Removed pictures leave the round; a picture removed and back later joins again.
  std::erase_if(ahead_, [&present](const std::string& name) { return !present.contains(name); });
  std::erase_if(known_, [&present](const std::string& name) { return !present.contains(name); });
  // New pictures join the round under way, each at a random place among those still to show;
  // before the first round there is none.
  for (const std::string& name : listing) {
    if (known_.empty() || !known_.insert(name).second) continue;
    const auto at = static_cast<std::size_t>(random(static_cast<std::int32_t>(ahead_.size()) + 1));
    ahead_.insert(ahead_.begin() + static_cast<std::ptrdiff_t>(at), name);
  }
  for (int pass = 0; pass < 2; ++pass) {
    while (!ahead_.empty()) {
      std::string name = std::move(ahead_.back());
      ahead_.pop_back();
      if (usable(name)) return name;
    }
    if (pass > 0) break;
    // A new round: the listing shuffled (Fisher-Yates), the picture shown not first.
    ahead_.assign(listing.begin(), listing.end());
    known_ = present;
    for (std::size_t i = ahead_.size(); i > 1; --i)
      std::swap(ahead_[i - 1], ahead_[static_cast<std::size_t>(random(static_cast<std::int32_t>(i)))]);
    // The picture shown goes somewhere before the last usable one, which is then drawn first.
    const auto at = std::find(ahead_.begin(), ahead_.end(), shown);
    if (at == ahead_.end() || ahead_.size() < 2) continue;
    ahead_.erase(at);
    auto last = static_cast<std::ptrdiff_t>(ahead_.size()) - 1;
    while (last >= 0 && !usable(ahead_[static_cast<std::size_t>(last)])) --last;
    const std::ptrdiff_t place = last < 0 ? static_cast<std::ptrdiff_t>(ahead_.size()) : random(static_cast<std::int32_t>(last) + 1);
    ahead_.insert(ahead_.begin() + place, shown);
  }
  return std::nullopt;
}

void ShuffleRound::clear() {
  ahead_.clear();
  known_.clear();
}
