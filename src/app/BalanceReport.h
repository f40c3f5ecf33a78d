// The figures of a balance run: one record per bot run, grouped per level and vehicle pair, and
// written as CSV, an SVG picture of the coin bands per pair and a summary. Pure functions over
// plain values, so the arithmetic can be tested alone. Any thread.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kovra {

struct BalanceRun {
    int level = 0, vehicle = 0;
    double power = 0;
    int damage = 0, coins = 0;
    double seconds = 0;
    bool cut = false;
};

struct BalanceItem {
    int no = 0;
    std::string name;
    int coins = 0;  // price
};

// The coins a run can pay, lowest first (the coin table's rows): a run's band is the index of its coins here.
const std::vector<int>& CoinBands();
int BandOf(int coins);

// Reads the run lines a bot prints ("run 3: level 1 vehicle 2 power 0.5 damage 40 coins 200
// game seconds 9.5"); other lines are skipped. Keys are read by name, so added fields are harmless.
std::vector<BalanceRun> ParseRunLines(const std::string& text);

double Median(std::vector<double> values);

struct PairFigures {
    int level = 0, vehicle = 0;
    int runs = 0, cut = 0;
    double medianDamage = 0, medianCoins = 0, medianSeconds = 0;
    std::vector<double> bandShare;                      // per coin band, 0 to 1
    int bandsUsed = 0;                                  // bands holding at least one run
    double weakMedianCoins = 0, strongMedianCoins = 0;  // power below 0.4 / from 0.6
    double weakMedianDamage = 0, strongMedianDamage = 0;
    int weakRuns = 0, strongRuns = 0;
};

std::vector<PairFigures> FiguresByPair(const std::vector<BalanceRun>& runs);

struct BalanceSummary {
    int runs = 0;
    double medianDamage = 0, medianCoins = 0, medianSeconds = 0;
    std::vector<double> bandShare;
    long long totalPrice = 0;           // every level and vehicle
    int startCoins = 0;                 // the balance of a first start
    double runsToUnlockEverything = 0;  // (totalPrice - startCoins) over the median coins of a run
};

BalanceSummary Summarise(const std::vector<BalanceRun>& runs, const std::vector<BalanceItem>& levels,
                         const std::vector<BalanceItem>& vehicles, int startCoins);

std::string PairsCsv(const std::vector<PairFigures>& pairs);
std::string RunsCsv(const std::vector<BalanceRun>& runs);
std::string BandsSvg(const std::vector<PairFigures>& pairs, const BalanceSummary& summary);
std::string SummaryText(const std::vector<PairFigures>& pairs, const BalanceSummary& summary);

}  // namespace kovra
