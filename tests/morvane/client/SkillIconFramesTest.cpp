// The skill-icon frame table against a second transcription, kept as the
// written list of "id->frame" and "a-b->c-d" runs and expanded here.
#include "morvane/client/SkillIconFrames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace mrvn {
namespace {

// Checks GetSkillIconFrame against a second copy of the frame table written as text. Expand turns
// the runs into a map from id to frame. The test then expects every id below kSkillIconSkills to
// give its mapped frame, or 0 when unlisted, and ids outside that range to give 0. Expand also
// catches copying slips: it fails on a run whose two ranges differ in length and on an id listed
// twice.
constexpr const char* kWrittenTable =
    "0->124; 1->123; 2->126; 3->125; 4->129; 5->128; 7-35->1-29; 36->204; 37->206; 38-39->208-209; "
    "40->237; 41-42->210-211; 43->213; 44->216; 45-46->214-215; 47-57->217-227; 58->230; 59-60->228-229; "
    "61-65->231-235; 66-88->139-161; 89->172; 90-95->163-168; 96-108->173-185; 109->192; 110->187; "
    "111->193; 112->191; 113->188; 114->190; 115->186; 116->240; 117-121->194-198; 122->200; 123->199; "
    "124->202; 125->201; 126-155->62-91; 217->130; 218->130; 219->132; 220->132; 221-222->92-93; "
    "223->102; 224->118; 225->108; 226->100; 227->95; 228->103; 229-230->109-110; 231->96; "
    "232-233->119-120; 234-235->111-112; 236-237->97-98; 238-239->104-105; 240->113; 241->99; 242->121; "
    "243->106; 244-245->114-115; 246->94; 247->101; 248->107; 249->117; 250->116; 251->30; "
    "252-253->40-41; 254-255->50-51; 256-257->31-32; 258->48; 259-260->52-53; 261-262->33-34; 263->43; "
    "264->42; 265->55; 266->35; 267->45; 268->49; 269->59; 270->54; 271->60; 272->37; 273->47; "
    "274-275->56-57; 276-277->38-39; 278->44; 279->46; 280->58; 357->133; 364->203; 365->25; 366->36; "
    "367->169; 369->236; 370->122; 371->205; 374->170; 376->238; 378->207; 381->171; 383->239; 385->1; "
    "386->5; 391->45; 393->13; 394->135; 456->231; 457->235; 458->233; 459->211; 460->219; 461->226; "
    "462->217; 463->228; 464->214; 488->20; 489->8; 513->130; 514->132; 554->230; 555->229; 556->48; "
    "557->39; ";

// Each run "a-b->c-d" maps a..b to c..d in order; a single "a->c" is a run of one.
std::map<int32_t, int32_t> Expand(const std::string& text) {
    std::map<int32_t, int32_t> frames;
    std::stringstream runs(text);
    std::string run;
    // Splitting on ';' leaves a leading space on each run, which the blank at the start of both
    // formats skips.
    while (std::getline(runs, run, ';')) {
        int a = 0, b = 0, c = 0, d = 0;
        // A single run such as "0->124" fails here after one field, because '-' matches but '>' is
        // no number, so it falls through to the next form.
        if (std::sscanf(run.c_str(), " %d-%d->%d-%d", &a, &b, &c, &d) == 4) {
            EXPECT_EQ(b - a, d - c) << run;
        } else if (std::sscanf(run.c_str(), " %d->%d", &a, &c) == 2) {
            b = a;
        } else {
            continue;   // the trailing blank
        }
        // Frames step along with the ids: in "7-35->1-29" id 7 gets 1 and id 35 gets 29. emplace
        // returning false means an id was listed twice.
        for (int id = a; id <= b; ++id) EXPECT_TRUE(frames.emplace(id, c + (id - a)).second) << "twice: " << id;
    }
    return frames;
}

TEST(SkillIconFrames, EveryIdFrom0To557MatchesTheWrittenTableAndOthersAre0) {
    const std::map<int32_t, int32_t> frames = Expand(kWrittenTable);
    // The count of distinct ids, so a lost or extra run shows up even if every single lookup
    // passes.
    EXPECT_EQ(frames.size(), 254u) << "ids the table lists";
    for (int32_t id = 0; id < kSkillIconSkills; ++id) {
        const auto it = frames.find(id);
        EXPECT_EQ(GetSkillIconFrame(id), it == frames.end() ? 0 : it->second) << id;
    }
    // Negative ids, the two ids just past the table, and both int32 limits all give 0.
    for (int32_t id : {-1, 558, 559, INT32_MIN, INT32_MAX}) EXPECT_EQ(GetSkillIconFrame(id), 0) << id;
}

}   // namespace
}   // namespace mrvn
