// The coin table: what a run's damage pays. The one copy; the level controller pays from it and
// the balance report's coin bands are its rows. Constant data, any thread.
#pragma once

#include <array>

namespace kovra {

struct CoinRow {
    int maxDamage;  // this row pays for damage up to and including this
    int coins;
};

// Rows in rising order; damage above the last bounded row pays the final row.
inline constexpr std::array<CoinRow, 9> COIN_TABLE{{
    {10, 0},
    {30, 100},
    {100, 200},
    {300, 300},
    {500, 400},
    {1000, 500},
    {2000, 2000},
    {3000, 5000},
    {2147483647, 10000},
}};

constexpr int CoinsForDamage(int damage) {
    for (const CoinRow& row : COIN_TABLE)
        if (damage <= row.maxDamage) return row.coins;
    return COIN_TABLE.back().coins;
}

}  // namespace kovra
