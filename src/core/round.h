// The shuffled round of the random choice: every picture of the folder shows once before any
// shows again. A picture added to the folder joins the round under way; one removed, or broken, is
// passed over; a new round never starts with the picture shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class ShuffleRound {
 public:
  // random(n): a number in [0, n).
  using Random = std::function<std::int32_t(std::int32_t)>;
  // usable(name): false for a picture known to be broken.
  using Usable = std::function<bool(const std::string&)>;

  // The next picture of the round from the folder's listing of the moment; nullopt when none of
  // it is usable. shown: the picture shown now, which a new round does not begin with.
  std::optional<std::string> next(const std::vector<std::string>& listing, const Usable& usable, const Random& random,
                                  const std::string& shown);
  // Starts afresh at the next draw: another folder, or another rule of listing it.
  void clear();

 private:
  std::vector<std::string> ahead_;          // still to show in this round, the next last
  std::unordered_set<std::string> known_;  // the listing the round was made of, and what joined it
};
