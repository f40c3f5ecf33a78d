// The missions part of the balance report, from bot output as the children print it.
#include <gtest/gtest.h>

#include "app/MissionReport.h"

namespace kovra {

TEST(MissionReport, CountsEachMissionOverTheRunsOfItsLevelAndFlagsTheExtremes) {
    std::vector<MissionShare> shares;
    // Two units of level 2 and one of level 1, in an order that is not the levels' own.
    CountMissionLines(
        "mission 2 1 coins 700: Deal 3,000 damage\n"
        "mission 2 2 coins 300: Hit the head 5 times\n"
        "run 1: level 2 vehicle 1 power 0.5 damage 3100 coins 10000 hits 9 missions 10\n"
        "run 2: level 2 vehicle 1 power 0.5 damage 200 coins 300 missions 00 (cut short)\n",
        shares);
    CountMissionLines(
        "mission 2 1 coins 700: Deal 3,000 damage\n"
        "mission 2 2 coins 300: Hit the head 5 times\n"
        "run 1: level 2 vehicle 3 power 0.9 damage 4000 coins 10000 missions 10\n"
        "run 2: level 2 vehicle 3 power 0.9 damage 4000 coins 10000 missions 1x\n"
        "some other line\n",
        shares);
    CountMissionLines(
        "mission 1 1 coins 500: Fly 7 m high\n"
        "run 1: level 1 vehicle 1 power 0.5 damage 10 coins 0 missions 1\n"
        "run 2: level 3 vehicle 1 power 0.5 damage 10 coins 0 missions -\n",
        shares);
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[0].level, 1);
    EXPECT_EQ(shares[0].runs, 1);
    EXPECT_EQ(shares[0].met, 1);
    EXPECT_EQ(shares[1].text, "Deal 3,000 damage");
    EXPECT_EQ(shares[1].runs, 3);  // the damaged line counts nowhere
    EXPECT_EQ(shares[1].met, 2);
    EXPECT_EQ(shares[2].met, 0);

    EXPECT_EQ(MissionsCsv(shares),
              "level,mission,coins,runs,met,share\n"
              "1,\"Fly 7 m high\",500,1,1,1.000\n"
              "2,\"Deal 3,000 damage\",700,3,2,0.667\n"
              "2,\"Hit the head 5 times\",300,3,0,0.000\n");

    std::string text = MissionSummaryText(shares, 10000, 1000, 1500);
    EXPECT_NE(text.find("level 1 \"Fly 7 m high\": met by 100.0% of 1 runs (MET BY NEARLY EVERY RUN)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Deal 3,000 damage\": met by 66.7% of 3 runs\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Hit the head 5 times\": met by 0.0% of 3 runs (NEVER MET)"), std::string::npos) << text;
    // 10000 - 1000 - 1500 paid by the missions, at 1500 a run.
    EXPECT_NE(text.find("1 of 3; they pay 1500 coins in all, and with them 5.0 median runs unlock it all"),
              std::string::npos)
        << text;
}

}  // namespace kovra
