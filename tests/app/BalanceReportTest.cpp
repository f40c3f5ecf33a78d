// The balance report's arithmetic: reading the bot's run lines, coin bands, medians per pair,
// weak against strong launches and the runs a full unlock takes.
#include <gtest/gtest.h>

#include <climits>

#include "KovraGame/Scripts/MyLevelManager.h"
#include "app/BalanceReport.h"

namespace kovra {
namespace {

// Values are found by the word before them, not by position: run 4 has an unknown "extra 7" in the
// middle and "bones 11" at the end and still reads correctly. One bad value drops the whole line,
// so runs[2] is run 4, not run 3.
TEST(BalanceReportTest, ReadsRunLinesByKeyAndSkipsEverythingElse) {
    const std::string text =
        "kovra: headless\n"
        "run 1: level 2 vehicle 3 power 0.250 damage 40 coins 200 game seconds 9.50\n"
        "run 2: level 2 vehicle 3 power 0.750 damage 5000 coins 10000 game seconds 12.00 (cut short)\n"
        "run 3: level 2 vehicle x power 0.5 damage 1 coins 0 game seconds 1\n"  // damaged: skipped
        "run 4: level 1 vehicle 1 extra 7 power 0.5 damage 0 coins 0 game seconds 2.5 bones 11\n"
        "autoplay: 3 runs\n";
    std::vector<BalanceRun> runs = ParseRunLines(text);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].level, 2);
    EXPECT_EQ(runs[0].vehicle, 3);
    EXPECT_DOUBLE_EQ(runs[0].power, 0.25);
    EXPECT_EQ(runs[0].damage, 40);
    EXPECT_EQ(runs[0].coins, 200);
    EXPECT_DOUBLE_EQ(runs[0].seconds, 9.5);
    EXPECT_FALSE(runs[0].cut);
    EXPECT_TRUE(runs[1].cut);
    EXPECT_EQ(runs[2].level, 1);
    EXPECT_DOUBLE_EQ(runs[2].seconds, 2.5);
}

// The report counts runs in the coins the game pays: sweeping damage through the controller's own
// payout meets every band once, in order, and nothing else.
TEST(BalanceReportTest, TheBandsAreWhatTheGamePays) {
    std::vector<int> paid;
    auto note = [&](int damage) {
        int coins = MyLevelManager::getCoinByDamage(damage);
        // Records a payout only when it differs from the last one, so a band that came back at
        // higher damage would appear twice and fail the comparison.
        if (paid.empty() || paid.back() != coins) paid.push_back(coins);
    };
    for (int damage = -1; damage <= 20000; ++damage) note(damage);
    // Reaches past the sweep: a further band above 20000 damage would add an entry here.
    note(INT_MAX);
    EXPECT_EQ(paid, CoinBands());
}

TEST(BalanceReportTest, BandsMediansAndTheUnlockCount) {
    struct Band {
        int coins, band;
    };
    // A band is a position in the list of payouts, not an amount: 500 coins is band 5 and 2000 is
    // the next one, 6.
    for (Band b : {Band{0, 0}, Band{100, 1}, Band{500, 5}, Band{2000, 6}, Band{10000, 8}})
        EXPECT_EQ(BandOf(b.coins), b.band);
    EXPECT_EQ(Median({}), 0);
    EXPECT_EQ(Median({3, 1, 2}), 2);
    // An even count takes the mean of the middle two after sorting: (2 + 3) / 2.
    EXPECT_EQ(Median({4, 1, 2, 3}), 2.5);

    // Fields are level, vehicle, power, damage, coins, seconds and cut. The first four runs form
    // one pair and the last, on level 2, another.
    std::vector<BalanceRun> runs{
        {1, 1, 0.1, 20, 100, 5, false},    {1, 1, 0.2, 50, 200, 6, false}, {1, 1, 0.7, 400, 400, 7, false},
        {1, 1, 0.9, 2500, 5000, 8, false}, {2, 1, 0.5, 600, 500, 9, true},
    };
    std::vector<PairFigures> pairs = FiguresByPair(runs);
    ASSERT_EQ(pairs.size(), 2u);
    const PairFigures& p = pairs[0];
    EXPECT_EQ(p.runs, 4);
    EXPECT_EQ(p.medianCoins, 300);
    EXPECT_EQ(p.medianDamage, 225);
    EXPECT_EQ(p.bandsUsed, 4);
    EXPECT_DOUBLE_EQ(p.bandShare[BandOf(5000)], 0.25);
    // Powers 0.1 and 0.2 count as weak, with a coin median of (100 + 200) / 2 = 150. Powers 0.7
    // and 0.9 are strong: (400 + 5000) / 2 = 2700.
    EXPECT_EQ(p.weakRuns, 2);
    EXPECT_EQ(p.weakMedianCoins, 150);
    EXPECT_EQ(p.strongMedianCoins, 2700);
    EXPECT_EQ(p.weakMedianDamage, 35);
    EXPECT_EQ(p.strongMedianDamage, 1450);
    EXPECT_EQ(pairs[1].cut, 1);

    BalanceSummary s = Summarise(runs, {{1, "a", 0}, {2, "b", 5000}}, {{1, "c", 0}, {2, "d", 8000}}, 1000);
    EXPECT_EQ(s.runs, 5);
    // Taken over all five runs, the cut one included; without it the median would be 300.
    EXPECT_EQ(s.medianCoins, 400);
    EXPECT_EQ(s.totalPrice, 13000);
    EXPECT_DOUBLE_EQ(s.runsToUnlockEverything, 30.0);  // (13000 - 1000) / 400
    EXPECT_NE(SummaryText(pairs, s).find("30.0 median runs"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this means "begins
    // with".
    EXPECT_EQ(BandsSvg(pairs, s).rfind("<svg", 0), 0u);
    std::string csv = PairsCsv(pairs);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
}

}  // namespace
}  // namespace kovra
