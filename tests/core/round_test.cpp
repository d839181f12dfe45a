#include "core/round.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A round's draws, checked as they come: a picture shows again only once every picture of the
// listing (and usable) has shown since the round began, and a new round never starts with the
// picture shown.
struct Watch {
  std::set<std::string> this_round;
  std::string last;
  std::map<std::string, int> shown;
  int rounds = 0;

  void draw(const std::string& name, const std::vector<std::string>& listing, const std::set<std::string>& broken) {
    ASSERT_NE(std::find(listing.begin(), listing.end(), name), listing.end()) << name << " is not in the folder";
    ASSERT_FALSE(broken.contains(name)) << name << " is broken";
    if (this_round.contains(name)) {
      for (const std::string& n : listing) {
        if (!broken.contains(n)) {
          ASSERT_TRUE(this_round.contains(n)) << name << " again before " << n;
        }
      }
      if (this_round.size() > 1) {
        ASSERT_NE(name, last) << "a new round began with the picture shown last";
      }
      this_round.clear();
      ++rounds;
    }
    this_round.insert(name);
    last = name;
    ++shown[name];
  }
};

// "p<i>.jpg" (appended piece by piece: gcc 12 at -O3 warns falsely of a concatenation's copy).
std::string name(int i) {
  std::string n = std::to_string(i);
  n.insert(0, 1, 'p');
  n.append(".jpg");
  return n;
}

std::vector<std::string> names(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i < to; ++i) v.push_back(name(i));
  return v;
}

struct Lcg {
  std::uint32_t seed = 1;
  std::int32_t operator()(std::int32_t n) {
    seed = seed * 134775813u + 1u;
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(seed) * static_cast<std::uint32_t>(n)) >> 32);
  }
};

}  // namespace

TEST(ShuffleRound, EveryPictureOnceBeforeAnyRepeats) {
  for (const int size : {1, 2, 7, 100, 1000}) {
    SCOPED_TRACE(size);
    ShuffleRound round;
    Lcg random;
    const std::vector<std::string> listing = names(0, size);
    Watch watch;
    const int changes = std::max(1000, 2 * size + 1);
    for (int i = 0; i < changes; ++i) {
      const auto name = round.next(listing, [](const std::string&) { return true; }, random, watch.last);
      ASSERT_TRUE(name);
      watch.draw(*name, listing, {});
    }
    // Each full round showed everything once; the last one may be under way.
    for (const std::string& n : listing) EXPECT_GE(watch.shown[n], watch.rounds) << n;
    EXPECT_EQ(watch.rounds, (changes - 1) / size);
  }
}

// The first round does not begin with the picture shown when the round is turned on either.
TEST(ShuffleRound, TheFirstRoundDoesNotBeginWithThePictureShown) {
  const std::vector<std::string> listing = names(0, 3);
  Lcg random;
  for (int i = 0; i < 30; ++i) {
    ShuffleRound round;
    const std::string& shown = listing[static_cast<std::size_t>(i % 3)];
    EXPECT_NE(round.next(listing, [](const std::string&) { return true; }, random, shown), shown);
  }
}

// Pictures added between changes join the round under way, removed and broken ones are passed
// over; a round of broken pictures only gives none.
TEST(ShuffleRound, AFolderThatChangesBetweenChanges) {
  ShuffleRound round;
  Lcg random;
  std::vector<std::string> listing = names(0, 100);
  std::set<std::string> broken = {"p3.jpg", "p50.jpg"};
  const auto usable = [&broken](const std::string& n) { return !broken.contains(n); };
  Watch watch;
  int next_name = 100;
  for (int i = 0; i < 1000; ++i) {
    if (i % 7 == 0) {  // one added
      listing.push_back(name(next_name++));
    }
    if (i % 11 == 0) {  // one removed, from anywhere
      listing.erase(listing.begin() + random(static_cast<std::int32_t>(listing.size())));
      std::erase_if(watch.this_round, [&](const std::string& n) {
        return std::find(listing.begin(), listing.end(), n) == listing.end();
      });
    }
    if (i == 500) broken.insert(listing.front());
    const auto name = round.next(listing, usable, random, watch.last);
    ASSERT_TRUE(name);
    watch.draw(*name, listing, broken);
  }
  EXPECT_GE(watch.rounds, 5);

  const std::vector<std::string> all_broken = {"x.jpg", "y.jpg"};
  EXPECT_FALSE(round.next(all_broken, [](const std::string&) { return false; }, random, ""));
}
