// The autoplay bot's visits to the shop: buying every locked item it can afford (strictly more
// coins than the price, cheapest first, levels and vehicles alike), then choosing one owned level
// and one owned vehicle at random; or, for a fixed pair, choosing exactly that pair (owned or not,
// and the owned lists are left as they are).
// Both close the shop, which rebuilds the scene, unless the scene already holds the chosen pair
// (a rebuild costs a new physics world). Main thread only.
#pragma once

#include <random>

namespace kovra {

class MyLevelManager;
class MyShopManager;

namespace AutoplayShopper {
// Needs the shop's rows (built on the panel's first active frame); false until they exist,
// after opening the panel.
bool Shop(MyShopManager& shop, const MyLevelManager& level, std::mt19937_64& random);
void PlayPair(MyShopManager& shop, const MyLevelManager& level, int levelNo, int vehicleNo);
}  // namespace AutoplayShopper

}  // namespace kovra
