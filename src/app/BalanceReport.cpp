/*
 * Turns the text printed by bot runs into figures and renders these as CSV, SVG and plain text.
 * ParseRunLines yields the runs, FiguresByPair groups them by level and vehicle, and Summarise
 * takes them all together with the prices. The writers then format those results without computing
 * medians again. The band list from the coin table ties it together: shares, CSV columns, colours
 * and legend all use the same band index, so their order must agree.
 */
#include "app/BalanceReport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "KovraGame/Scripts/CoinTable.h"

namespace kovra {

namespace {

// Formats with a fixed number of decimals, rounded by printf: 12.345 gives 12.3 at the default of
// one digit.
std::string Fixed(double v, int digits = 1) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, v);
    return buffer;
}

// The fraction of runs in each band, indexed as CoinBands(). Three runs of ten in a band give 0.3,
// and the shares add up to 1 apart from rounding. Without runs they are all 0, which avoids
// dividing by zero.
std::vector<double> Shares(const std::vector<const BalanceRun*>& runs) {
    std::vector<double> share(CoinBands().size(), 0.0);
    for (const BalanceRun* r : runs) share[static_cast<size_t>(BandOf(r->coins))] += 1;
    for (double& s : share) s = runs.empty() ? 0 : s / static_cast<double>(runs.size());
    return share;
}

// Median of one field, read through `field` and widened to double, so integer damage and coins can
// have a median halfway between two runs.
template <class F>
double MedianOf(const std::vector<const BalanceRun*>& runs, F field) {
    std::vector<double> values;
    for (const BalanceRun* r : runs) values.push_back(field(*r));
    return Median(std::move(values));
}

// Band colours, from grey (nothing) through blue and green to gold (the top prizes).
const char* const BAND_COLOURS[] = {"#777777", "#4a6fa5", "#4a8fc0", "#45a7b8", "#4cb38a",
                                    "#6cc04a", "#d8c23a", "#e89a2c", "#e0582c"};

}  // namespace

// The lower coin limit of each band, in the order of COIN_TABLE. The list is built on the first
// call and kept for the rest of the program, so the returned reference stays valid.
const std::vector<int>& CoinBands() {
    static const std::vector<int> bands = [] {
        std::vector<int> coins;
        for (const CoinRow& row : COIN_TABLE) coins.push_back(row.coins);
        return coins;
    }();
    return bands;
}

// Index of the last band whose limit `coins` reaches, which relies on the limits ascending. With
// limits 0, 10 and 50, 30 coins give index 1 and exactly 50 give index 2. An amount below the
// first limit also lands in band 0, so the result is a valid index as long as the table has a row.
int BandOf(int coins) {
    const std::vector<int>& bands = CoinBands();
    int band = 0;
    for (size_t i = 0; i < bands.size(); ++i)
        if (coins >= bands[i]) band = static_cast<int>(i);
    return band;
}

// Picks the run lines out of a child's whole output and keeps their order; lines that don't begin
// with "run " are ignored.
std::vector<BalanceRun> ParseRunLines(const std::string& text) {
    std::vector<BalanceRun> runs;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("run ", 0) != 0) continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        BalanceRun r;
        int found = 0;
        // Looks at each word as a possible key with the next word as its value, moving one word at
        // a time, so extra words between the pairs do no harm. The last word has no value after it
        // and is left out as a key.
        for (size_t i = 0; i + 1 < w.size(); ++i) {
            const std::string& key = w[i];
            const std::string& value = w[i + 1];
            try {
                // std::stoi stops at the first character that is not part of the number, so a
                // value with a comma attached, such as "12,", still reads as 12. Text without a
                // leading number throws.
                if (key == "level") r.level = std::stoi(value), ++found;
                else if (key == "vehicle") r.vehicle = std::stoi(value), ++found;
                else if (key == "power") r.power = std::stod(value);
                else if (key == "damage") r.damage = std::stoi(value), ++found;
                else if (key == "coins") r.coins = std::stoi(value), ++found;
                else if (key == "seconds") r.seconds = std::stod(value);
            } catch (const std::exception&) {
                found = -100;  // a damaged line is skipped whole
            }
        }
        r.cut = line.find("cut short") != std::string::npos;
        // The four counted keys are level, vehicle, damage and coins; a line lacking one of them
        // is dropped. Power and seconds are optional and keep their defaults when absent.
        if (found == 4) runs.push_back(r);
    }
    return runs;
}

// Takes the values by copy because it sorts them. An empty list gives 0, so a caller that must
// tell "no runs" from "median 0" has to check the count as well.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // For an even count the two middle values are averaged: 10, 20, 40, 80 gives (20 + 40) / 2 =
    // 30.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Groups the runs by pair and works out one record per pair that has at least one run; a pair
// whose runs all went missing gets no record.
std::vector<PairFigures> FiguresByPair(const std::vector<BalanceRun>& runs) {
    // The map sorts by level, then vehicle, so the order of the records doesn't depend on the
    // order of the runs. It holds pointers into `runs`, which must not change while they are in
    // use.
    std::map<std::pair<int, int>, std::vector<const BalanceRun*>> byPair;
    for (const BalanceRun& r : runs) byPair[{r.level, r.vehicle}].push_back(&r);
    std::vector<PairFigures> out;
    for (const auto& [key, list] : byPair) {
        PairFigures f;
        f.level = key.first;
        f.vehicle = key.second;
        f.runs = static_cast<int>(list.size());
        for (const BalanceRun* r : list) f.cut += r->cut;
        f.medianDamage = MedianOf(list, [](const BalanceRun& r) { return r.damage; });
        f.medianCoins = MedianOf(list, [](const BalanceRun& r) { return r.coins; });
        f.medianSeconds = MedianOf(list, [](const BalanceRun& r) { return r.seconds; });
        f.bandShare = Shares(list);
        for (double s : f.bandShare) f.bandsUsed += s > 0;
        // Launches with power from 0.4 up to, but not including, 0.6 belong to neither group. This
        // keeps a gap between weak and strong, and it means the two counts may add up to less than
        // the pair's runs.
        std::vector<const BalanceRun*> weak, strong;
        for (const BalanceRun* r : list) {
            if (r->power < 0.4) weak.push_back(r);
            else if (r->power >= 0.6) strong.push_back(r);
        }
        f.weakRuns = static_cast<int>(weak.size());
        f.strongRuns = static_cast<int>(strong.size());
        f.weakMedianCoins = MedianOf(weak, [](const BalanceRun& r) { return r.coins; });
        f.strongMedianCoins = MedianOf(strong, [](const BalanceRun& r) { return r.coins; });
        f.weakMedianDamage = MedianOf(weak, [](const BalanceRun& r) { return r.damage; });
        f.strongMedianDamage = MedianOf(strong, [](const BalanceRun& r) { return r.damage; });
        out.push_back(std::move(f));
    }
    return out;
}

// Medians here are taken over all runs directly, not over the pairs' medians, so a pair with more
// reported runs weighs more. The price total covers the items passed in, whether or not they were
// played.
BalanceSummary Summarise(const std::vector<BalanceRun>& runs, const std::vector<BalanceItem>& levels,
                         const std::vector<BalanceItem>& vehicles, int startCoins) {
    std::vector<const BalanceRun*> all;
    for (const BalanceRun& r : runs) all.push_back(&r);
    BalanceSummary s;
    s.runs = static_cast<int>(runs.size());
    s.medianDamage = MedianOf(all, [](const BalanceRun& r) { return r.damage; });
    s.medianCoins = MedianOf(all, [](const BalanceRun& r) { return r.coins; });
    s.medianSeconds = MedianOf(all, [](const BalanceRun& r) { return r.seconds; });
    s.bandShare = Shares(all);
    for (const BalanceItem& i : levels) s.totalPrice += i.coins;
    for (const BalanceItem& i : vehicles) s.totalPrice += i.coins;
    s.startCoins = startCoins;
    // Start coins above the total price leave nothing to earn instead of a negative amount.
    double toEarn = std::max(0.0, static_cast<double>(s.totalPrice - startCoins));
    // With a total of 9000, 1000 start coins and a median of 200, this is 8000 / 200 = 40 runs. A
    // median of 0 gives 0 rather than a division by zero.
    s.runsToUnlockEverything = s.medianCoins > 0 ? toEarn / s.medianCoins : 0;
    return s;
}

// One row per pair, in the order given. The header and the row below are written separately, so a
// new column has to go into the same place in both.
std::string PairsCsv(const std::vector<PairFigures>& pairs) {
    std::string out =
        "level,vehicle,runs,cut,median_damage,median_coins,median_seconds,bands_used,weak_runs,"
        "weak_median_coins,strong_runs,strong_median_coins,weak_median_damage,strong_median_damage";
    // Share columns are named after the band's coin limit. Their number matches the values in each
    // row because Shares sizes its list from the same CoinBands().
    for (int band : CoinBands()) out += ",share_" + std::to_string(band);
    out += "\n";
    for (const PairFigures& f : pairs) {
        out += std::to_string(f.level) + "," + std::to_string(f.vehicle) + "," + std::to_string(f.runs) + "," +
               std::to_string(f.cut) + "," + Fixed(f.medianDamage) + "," + Fixed(f.medianCoins) + "," +
               Fixed(f.medianSeconds, 2) + "," + std::to_string(f.bandsUsed) + "," + std::to_string(f.weakRuns) + "," +
               Fixed(f.weakMedianCoins) + "," + std::to_string(f.strongRuns) + "," + Fixed(f.strongMedianCoins) + "," +
               Fixed(f.weakMedianDamage) + "," + Fixed(f.strongMedianDamage);
        for (double s : f.bandShare) {
            out += ',';
            out += Fixed(s, 3);
        }
        out += "\n";
    }
    return out;
}

// One row per run in parsing order, with `cut` written as 1 or 0.
std::string RunsCsv(const std::vector<BalanceRun>& runs) {
    std::string out = "level,vehicle,power,damage,coins,seconds,cut\n";
    for (const BalanceRun& r : runs)
        out += std::to_string(r.level) + "," + std::to_string(r.vehicle) + "," + Fixed(r.power, 3) + "," +
               std::to_string(r.damage) + "," + std::to_string(r.coins) + "," + Fixed(r.seconds, 2) + "," +
               (r.cut ? "1" : "0") + "\n";
    return out;
}

// Draws one stacked bar per pair, with a legend of the bands below. The text is put together by
// hand, and the strings inserted are numbers and fixed colours, so nothing needs XML escaping.
std::string BandsSvg(const std::vector<PairFigures>& pairs, const BalanceSummary& summary) {
    const int left = 110, barWidth = 600, rowHeight = 24, top = 60;
    const int width = left + barWidth + 230;
    // The picture grows by one row per pair: three pairs give 60 + 3 * 24 + 70 = 202 pixels, the
    // last 70 holding the legend.
    const int height = top + rowHeight * static_cast<int>(pairs.size()) + 70;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"13\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#1b1e26\"/>\n";
    svg += "<text x=\"10\" y=\"24\" fill=\"#ffd54a\" font-size=\"17\">Coin bands per level x vehicle (" +
           std::to_string(summary.runs) + " runs; median coins " + Fixed(summary.medianCoins, 0) + ", " +
           Fixed(summary.runsToUnlockEverything) + " median runs unlock everything)</text>\n";
    svg += "<text x=\"" + std::to_string(left + barWidth + 10) +
           "\" y=\"48\" fill=\"#cccccc\">median damage / coins</text>\n";
    for (size_t i = 0; i < pairs.size(); ++i) {
        const PairFigures& f = pairs[i];
        int y = top + static_cast<int>(i) * rowHeight;
        svg += "<text x=\"10\" y=\"" + std::to_string(y + 16) + "\" fill=\"#ffffff\">level " + std::to_string(f.level) +
               " x veh " + std::to_string(f.vehicle) + "</text>\n";
        // The position stays fractional, so rounding doesn't build up along the bar. A share of
        // 0.25 is 150 of the 600 pixels, and the segments together fill the bar's width.
        double x = left;
        for (size_t b = 0; b < f.bandShare.size(); ++b) {
            double w = f.bandShare[b] * barWidth;
            // Empty bands draw nothing and don't move the position, yet `b` still counts them, so
            // colours stay tied to their band.
            if (w <= 0) continue;
            svg += "<rect x=\"" + Fixed(x) + "\" y=\"" + std::to_string(y + 3) + "\" width=\"" + Fixed(w) +
                   "\" height=\"" + std::to_string(rowHeight - 6) + "\" fill=\"" + BAND_COLOURS[b] + "\"/>\n";
            x += w;
        }
        svg += "<text x=\"" + std::to_string(left + barWidth + 10) + "\" y=\"" + std::to_string(y + 16) +
               "\" fill=\"#ffffff\">" + Fixed(f.medianDamage, 0) + " / " + Fixed(f.medianCoins, 0) + "</text>\n";
    }
    int legendY = top + rowHeight * static_cast<int>(pairs.size()) + 25;
    // The legend lists all bands, even those no run reached. BAND_COLOURS is indexed by band here
    // and in the bars, so it needs at least as many entries as COIN_TABLE has rows.
    for (size_t b = 0; b < CoinBands().size(); ++b) {
        int x = 10 + static_cast<int>(b) * 90;
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(legendY) +
               "\" width=\"14\" height=\"14\" fill=\"" + BAND_COLOURS[b] + "\"/><text x=\"" + std::to_string(x + 18) +
               "\" y=\"" + std::to_string(legendY + 12) + "\" fill=\"#cccccc\">" + std::to_string(CoinBands()[b]) +
               "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// One line per pair first, then the totals. The number of runs cut short is mentioned just for
// pairs that had some.
std::string SummaryText(const std::vector<PairFigures>& pairs, const BalanceSummary& s) {
    std::string out;
    for (const PairFigures& f : pairs) {
        out += "pair level " + std::to_string(f.level) + " vehicle " + std::to_string(f.vehicle) + ": runs " +
               std::to_string(f.runs) + ", median damage " + Fixed(f.medianDamage, 0) + ", median coins " +
               Fixed(f.medianCoins, 0) + ", median seconds " + Fixed(f.medianSeconds) + ", bands used " +
               std::to_string(f.bandsUsed) + ", weak/strong launch median coins " + Fixed(f.weakMedianCoins, 0) + "/" +
               Fixed(f.strongMedianCoins, 0) + ", damage " + Fixed(f.weakMedianDamage, 0) + "/" +
               Fixed(f.strongMedianDamage, 0) + (f.cut ? ", cut short " + std::to_string(f.cut) : "") + "\n";
    }
    int spread = 0, powered = 0;
    for (const PairFigures& f : pairs) {
        spread += f.bandsUsed >= 4;
        // Both groups must have runs, since the median of an empty weak group is 0 and any strong
        // result would pass against it. With a weak median of 1000, a strong one of 1400 counts
        // and 1250 doesn't.
        powered += f.weakRuns > 0 && f.strongRuns > 0 && f.strongMedianDamage >= 1.3 * f.weakMedianDamage;
    }
    out += "balance: pairs over 4 or more coin bands: " + std::to_string(spread) + " of " +
           std::to_string(pairs.size()) +
           "; pairs whose strong launches (power from 0.6) beat the weak ones (below 0.4) by 30% in median damage: " +
           std::to_string(powered) + " of " + std::to_string(pairs.size()) + "\n";
    out += "balance: " + std::to_string(s.runs) + " runs, median damage " + Fixed(s.medianDamage, 0) +
           ", median coins per run " + Fixed(s.medianCoins, 0) + ", median run " + Fixed(s.medianSeconds) + " s\n";
    out += "balance: share of runs per coin band:";
    // Shares are fractions, so 0.125 is printed as 12.5%, labelled with the band's lower limit.
    for (size_t b = 0; b < s.bandShare.size(); ++b)
        out += ' ' + std::to_string(CoinBands()[b]) + "=" + Fixed(s.bandShare[b] * 100) + "%";
    out += "\nbalance: everything costs " + std::to_string(s.totalPrice) + " coins; after the " +
           std::to_string(s.startCoins) + " of a first start, " + Fixed(s.runsToUnlockEverything) +
           " median runs unlock it all (no videos)\n";
    return out;
}

}  // namespace kovra
