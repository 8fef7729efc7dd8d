// The save block's reader against every small damage of six valid blocks:
// bits and bytes flipped, tags swapped, summon counts changed, the block cut
// at every length, and one to three bytes inserted or removed at every place.
// Whatever the damage, every section whose own bytes are intact is read with
// its values; a load and a save with nothing changed give the block back; and
// a change the session makes to a section that is not damaged survives a
// save and a load.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/morvane/rules/SaveBlockCharacter.h"

namespace mrvn::saveblock {
namespace {

constexpr uint8_t Bit(int section) { return static_cast<uint8_t>(1u << section); }

struct Span {
    bool present = false;
    uint32_t start = 0, end = 0;
};

struct Golden {
    std::string name;
    uint16_t version;
    Bytes block;
    Span spans[kSaveSections];
};

// Where each section of an intact block lies, walked from its layout.
void Lay(Golden& g) {
    uint32_t at = kSaveExtensionHeaderBytes;
    for (int section = kSummonSection; section < kSaveSections; ++section) {
        if (section >= kHomeSection && g.version < kSaveExtensionHomeVersion) break;
        uint32_t bytes = 0;
        switch (section) {
            case kSummonSection: bytes = SummonSectionBytes(g.block.at(at + 2)); break;
            case kFlagsSection: bytes = kFlagsSectionBytes; break;
            case kStatsSection:
                bytes = g.version >= kSaveExtensionVersion ? kStatsSectionBytes : kOldStatsSectionBytes;
                break;
            default: bytes = 3; break;
        }
        g.spans[section] = Span{true, at, at + bytes};
        at += bytes;
    }
    ASSERT_EQ(at, g.block.size()) << g.name;
}

Golden FromCharacter(const std::string& name, const std::function<void(Character&)>& make) {
    Character c;
    make(c);
    Golden g{name, kSaveExtensionVersion, WriteBlock(c), {}};
    Lay(g);
    return g;
}

Golden FromHexBlock(const std::string& name, uint16_t version, const std::string& hex) {
    Golden g{name, version, FromHex(hex), {}};
    Lay(g);
    return g;
}

std::vector<Golden> Goldens() {
    const std::string oldStats =
        "7374"
        "10000000"
        "20000000" +
        Repeat("0700", 15);
    return {
        FromCharacter("the golden block", MakeGoldenCharacter),
        FromCharacter("no summons",
                      [](Character& c) {
                          MakeGoldenCharacter(c);
                          c.data()->petLists[0].first = c.data()->petLists[3].first = nullptr;
                      }),
        // 29,811 kills spell "st", 93,026 seconds "bk", the counters "ht", "xp", "su".
        FromCharacter("values that spell tags",
                      [](Character& c) {
                          MakeGoldenCharacter(c);
                          c.data()->monsterKills = 29811;
                          c.data()->playedSeconds = 93026;
                          c.data()->killDeathCounters[0] = 0x7468;
                          c.data()->killDeathCounters[15] = 0x7078;
                          c.data()->killDeathCounters[16] = 0x7573;
                          c.data()->earnedFlags = 0x7468;
                      }),
        FromCharacter("twelve summons",
                      [](Character& c) {
                          MakeGoldenCharacter(c);
                          for (int i = 0; i < 10; ++i) c.AddPet(1, 80 + (i % 2) * 9, static_cast<uint8_t>(i + 1));
                      }),
        FromHexBlock("version 0x0901", 0x0901,
                     "6d760109"
                     "737501"
                     "0203"
                     "626b01000000" +
                         oldStats +
                         "687404"
                         "787001"),
        FromHexBlock("version 0x0900", 0x0900,
                     "6d760009"
                     "737502"
                     "02030e09"
                     "626b0f000000" +
                         oldStats),
    };
}

// The fields of one section in two records are the same.
bool SameSection(PlayerData* a, PlayerData* b, int section, uint16_t version, uint32_t summons) {
    switch (section) {
        case kSummonSection: return std::memcmp(a->savedSummons, b->savedSummons, summons * sizeof(SavedSummon)) == 0;
        case kFlagsSection: return a->earnedFlags == b->earnedFlags;
        case kStatsSection:
            for (int i = 0; i < kKillDeathCounters; ++i)
                if ((version >= kSaveExtensionVersion || i < 4 || i > 5) &&
                    a->killDeathCounters[i] != b->killDeathCounters[i])
                    return false;
            return a->playedSeconds == b->playedSeconds && a->monsterKills == b->monsterKills;
        case kHomeSection: return a->homeAct == b->homeAct;
        case kNoExpSection: return a->noExperience == b->noExperience;
    }
    return false;
}

struct Damaged {
    std::string what;
    Bytes image;
    bool intact[kSaveSections];
    bool headerIntact;
    bool versionOnly;   // only the version's two bytes changed
    bool cut;
};

// The image with bytes [at, at + removed) replaced by `inserted`.
Damaged Edit(const Golden& g, std::string what, uint32_t at, uint32_t removed, const Bytes& inserted) {
    Damaged d{std::move(what), {}, {}, true, false, false};
    d.image.assign(g.block.begin(), g.block.begin() + at);
    d.image.insert(d.image.end(), inserted.begin(), inserted.end());
    d.image.insert(d.image.end(), g.block.begin() + at + removed, g.block.end());
    auto untouched = [&](uint32_t start, uint32_t end) {
        return removed == 0 ? !(start < at && at < end) : (end <= at || start >= at + removed);
    };
    for (int s = 0; s < kSaveSections; ++s)
        d.intact[s] = g.spans[s].present && untouched(g.spans[s].start, g.spans[s].end);
    // Bytes gained before the magic move the header off the block's start.
    d.headerIntact = removed == 0 ? at >= kSaveExtensionHeaderBytes : untouched(0, kSaveExtensionHeaderBytes);
    d.versionOnly = removed == inserted.size() && at >= 2 && at + removed <= 4;
    return d;
}

std::vector<std::pair<std::string, std::vector<Damaged>>> Damages(const Golden& g) {
    const auto size = static_cast<uint32_t>(g.block.size());
    std::vector<std::pair<std::string, std::vector<Damaged>>> kinds;
    auto& bits = kinds.emplace_back("one bit flipped", std::vector<Damaged>{}).second;
    for (uint32_t at = 0; at < size; ++at)
        for (int bit = 0; bit < 8; ++bit)
            bits.push_back(Edit(g, "bit " + std::to_string(bit) + " of byte " + std::to_string(at), at, 1,
                                {static_cast<uint8_t>(g.block[at] ^ (1 << bit))}));
    auto& bytes = kinds.emplace_back("one byte inverted", std::vector<Damaged>{}).second;
    for (uint32_t at = 0; at < size; ++at)
        bytes.push_back(
            Edit(g, "byte " + std::to_string(at) + " inverted", at, 1, {static_cast<uint8_t>(g.block[at] ^ 0xFF)}));
    auto& tags = kinds.emplace_back("a tag replaced by another", std::vector<Damaged>{}).second;
    for (int s = 0; s < kSaveSections; ++s)
        for (int other = 0; other < kSaveSections; ++other)
            if (g.spans[s].present && other != s) {
                const char* tag = kSaveSectionTags[other];
                tags.push_back(Edit(g, std::string(kSaveSectionTags[s]) + "'s tag made " + tag, g.spans[s].start, 2,
                                    {static_cast<uint8_t>(tag[0]), static_cast<uint8_t>(tag[1])}));
            }
    auto& counts = kinds.emplace_back("su's count changed", std::vector<Damaged>{}).second;
    for (int count = 0; count <= 256; ++count)
        if (count != g.block[g.spans[kSummonSection].start + 2] && (count <= 130 || count == 255))
            counts.push_back(Edit(g, "su's count made " + std::to_string(count), g.spans[kSummonSection].start + 2, 1,
                                  {static_cast<uint8_t>(count)}));
    auto& cuts = kinds.emplace_back("cut short", std::vector<Damaged>{}).second;
    for (uint32_t length = 0; length < size; ++length) {
        Damaged d = Edit(g, "cut at " + std::to_string(length), length, size - length, {});
        d.cut = true;
        cuts.push_back(std::move(d));
    }
    auto& inserted = kinds.emplace_back("bytes inserted", std::vector<Damaged>{}).second;
    auto& removed = kinds.emplace_back("bytes removed", std::vector<Damaged>{}).second;
    for (uint32_t n = 1; n <= 3; ++n) {
        for (uint32_t at = 0; at <= size; ++at)
            inserted.push_back(Edit(g, std::to_string(n) + " inserted at " + std::to_string(at), at, 0, Bytes(n, 0)));
        for (uint32_t at = 0; at + n <= size; ++at)
            removed.push_back(Edit(g, std::to_string(n) + " removed at " + std::to_string(at), at, n, {}));
    }
    return kinds;
}

struct Tally {
    int images = 0, intact = 0, read = 0, equal = 0, kept = 0;
};

// Why an intact section may go unread: the damage left a reading as good as
// the one that reads it. Empty when none does.
std::string EqualReadings(const Golden& g, const Damaged& d, const SaveExtensionRead& read, int section) {
    // The counters of this block spell "ht" and "xp" inside st. Where the
    // image's own ht and xp are gone (cut, or their bytes removed), reading
    // those two from st's values reads one section more than reading st.
    if (g.name == "values that spell tags" && section == kStatsSection && !d.intact[kHomeSection] &&
        !d.intact[kNoExpSection] && !(read.unread & (Bit(kHomeSection) | Bit(kNoExpSection))))
        return "st's values spell ht and xp where the image's own are gone";
    // The version's bytes now name an older version this build reads, one
    // without ht and xp: the block is read as that version.
    if (d.versionOnly && read.version != 0 && read.version < kSaveExtensionHomeVersion &&
        g.version >= kSaveExtensionHomeVersion && section >= kHomeSection)
        return "the version names an older one without this section";
    return "";
}

TEST(SaveBlockDamage, EveryIntactSectionIsReadAndEveryChangeSurvives) {
    std::map<std::string, Tally> tallies;
    std::set<std::string> named;
    std::vector<std::string> kindOrder;
    for (const Golden& g : Goldens()) {
        Character reference;
        reference.FillSentinels();
        const SaveExtensionRead clean =
            ReadSaveExtension(g.block.data(), static_cast<uint32_t>(g.block.size()), 0, reference.data());
        ASSERT_TRUE(clean.whole) << g.name;
        const uint32_t summons = g.block[g.spans[kSummonSection].start + 2];

        for (const auto& [kind, images] : Damages(g)) {
            if (!tallies.count(kind)) kindOrder.push_back(kind);
            Tally& tally = tallies[kind];
            for (const Damaged& d : images) {
                SCOPED_TRACE(g.name + ": " + d.what);
                ++tally.images;
                const auto size = static_cast<uint32_t>(d.image.size());
                Character loaded;
                loaded.FillSentinels();
                const SaveExtensionRead read = ReadSaveExtension(d.image.data(), size, 0, loaded.data());

                // Every intact section is read with its values.
                for (int s = 0; s < kSaveSections; ++s) {
                    if (!d.intact[s]) continue;
                    ++tally.intact;
                    const bool same = SameSection(loaded.data(), reference.data(), s, g.version, summons);
                    if (same && !(read.unread & Bit(s))) {
                        ++tally.read;
                        continue;
                    }
                    if (d.cut && size < kSaveExtensionHeaderBytes) {
                        EXPECT_EQ(read.version, 0) << "a cut header leaves no block";
                        ++tally.kept;
                        continue;
                    }
                    if (read.keep.whole) {
                        // The bytes in the version's place after an intact magic now name
                        // another build's version: the block goes back as it came.
                        const uint16_t named = static_cast<uint16_t>(d.image[2] | (d.image[3] << 8));
                        EXPECT_TRUE(d.image[0] == 'm' && d.image[1] == 'v' && named != g.version &&
                                    (named < kSaveExtensionFirstVersion || named > kSaveExtensionVersion))
                            << "kept whole without another version named";
                        ++tally.kept;
                        continue;
                    }
                    const std::string why = EqualReadings(g, d, read, s);
                    if (!why.empty()) {
                        named.insert(g.name + ": " + why);
                        ++tally.equal;
                        continue;
                    }
                    ADD_FAILURE() << kSaveSectionTags[s] << " is intact but "
                                  << (same ? "not counted as read" : "not read with its values");
                }

                // A save with nothing changed gives the block back, but for a
                // header it mends and the sections it writes afresh.
                Character session;
                session.TakeLoaded(loaded);
                const Bytes saved = WriteBlock(session, &read.keep);
                const bool fresh = (read.unread & ~read.keep.covered) != 0;
                if (read.keep.whole || (g.version == kSaveExtensionVersion && d.headerIntact && !fresh)) {
                    EXPECT_EQ(ToHex(saved), ToHex(d.image)) << "saved with nothing changed";
                }

                // And that save loads the same way again.
                Character again;
                again.FillSentinels();
                const SaveExtensionRead reread =
                    ReadSaveExtension(saved.data(), static_cast<uint32_t>(saved.size()), 0, again.data());
                // (An older version named by a damaged version word holds no ht and
                // xp; the save's version does, and reads them from the kept bytes.)
                const bool olderNamed = d.versionOnly && read.version < g.version;
                if (!read.keep.whole && read.version != 0 && !olderNamed) {
                    EXPECT_EQ(reread.keep.covered, read.keep.covered);
                    for (int s = 0; s < kSaveSections; ++s)
                        if (!(read.unread & Bit(s))) {
                            EXPECT_TRUE(SameSection(again.data(), loaded.data(), s, g.version, kSavedSummons))
                                << kSaveSectionTags[s] << " reads otherwise after a save";
                        }
                }
                Character second;
                second.TakeLoaded(again);
                EXPECT_EQ(ToHex(WriteBlock(second, &reread.keep)), ToHex(saved)) << "a second save changes the block";

                // A session's changes to every section it can save survive a save and a load.
                PlayerData* changed = session.data();
                changed->earnedFlags ^= 0x40;
                changed->playedSeconds += 7;
                changed->monsterKills += 3;
                changed->killDeathCounters[16] += 1;
                changed->homeAct = changed->homeAct == 2 ? 4 : 2;
                changed->noExperience = changed->noExperience == 1 ? 0 : 1;
                session.AddPet(2, 94, 33);   // slot 7
                const Bytes changedSave = WriteBlock(session, &read.keep);
                Character after;
                after.FillSentinels();
                const SaveExtensionRead last =
                    ReadSaveExtension(changedSave.data(), static_cast<uint32_t>(changedSave.size()), 0, after.data());
                if (read.keep.whole || read.version == 0 || olderNamed) continue;
                for (int s = 0; s < kSaveSections; ++s) {
                    if (read.keep.covered & Bit(s)) {
                        EXPECT_TRUE(last.unread & Bit(s)) << kSaveSectionTags[s] << ": its kept bytes are read";
                        continue;
                    }
                    EXPECT_FALSE(last.unread & Bit(s)) << kSaveSectionTags[s] << " is lost after a change";
                    if (s == kSummonSection) {
                        bool found = false;
                        for (const SavedSummon& summon : after.data()->savedSummons)
                            found = found || (summon.slot == 7 && summon.level == 33);
                        EXPECT_TRUE(found) << "the new summon is lost";
                    } else {
                        EXPECT_TRUE(SameSection(after.data(), changed, s, kSaveExtensionVersion, 0))
                            << kSaveSectionTags[s] << "'s change is lost";
                    }
                }
            }
        }
    }
    std::printf("%-28s %7s %8s %6s %6s %6s\n", "damage", "images", "intact", "read", "equal", "kept");
    Tally total;
    for (const std::string& kind : kindOrder) {
        const Tally& t = tallies[kind];
        std::printf("%-28s %7d %8d %6d %6d %6d\n", kind.c_str(), t.images, t.intact, t.read, t.equal, t.kept);
        total.images += t.images, total.intact += t.intact, total.read += t.read, total.equal += t.equal,
            total.kept += t.kept;
    }
    for (const std::string& why : named) std::printf("equal readings: %s\n", why.c_str());
    std::printf("%-28s %7d %8d %6d %6d %6d\n", "all", total.images, total.intact, total.read, total.equal, total.kept);
}

}   // namespace
}   // namespace mrvn::saveblock

namespace mrvn::saveblock {
namespace {

// The smallest damages that cost an intact section before: each reads every
// section whose bytes are intact, and a session's change to the home act
// survives the next save and load.
TEST(SaveBlockDamage, TheSmallestDamagesCostOnlyWhatTheyHit) {
    struct Case {
        const char* what;
        void (*make)(Character&);
        std::function<void(Bytes&)> damage;
        uint8_t unread;   // the sections not read
        bool damagedHeader;
    };
    const auto golden = MakeGoldenCharacter;
    // su at 4 (7 bytes), bk at 11, st at 17, ht at 61, xp at 64: 67 bytes.
    const Case cases[] = {
        {"su's count 2 made 3", golden, [](Bytes& b) { b[6] = 3; }, Bit(kSummonSection), false},
        {"a byte lost inside st", golden, [](Bytes& b) { b.erase(b.begin() + 30); }, Bit(kStatsSection), false},
        {"29,811 kills spell \"st\", st's tag damaged",
         [](Character& c) {
             MakeGoldenCharacter(c);
             c.data()->monsterKills = 29811;
         },
         [](Bytes& b) { b[17] = 'S'; }, Bit(kStatsSection), false},
        {"93,026 seconds spell \"bk\", bk's tag damaged",
         [](Character& c) {
             MakeGoldenCharacter(c);
             c.data()->playedSeconds = 93026;
         },
         [](Bytes& b) { b[11] = 'B'; }, Bit(kFlagsSection), false},
        {"cut at 40 bytes", golden, [](Bytes& b) { b.resize(40); },
         Bit(kStatsSection) | Bit(kHomeSection) | Bit(kNoExpSection), false},
        {"the magic and su's tag damaged", golden, [](Bytes& b) { b[0] = 'M', b[4] = 'S'; }, Bit(kSummonSection), true},
        {"a byte gained inside the magic", golden, [](Bytes& b) { b.insert(b.begin() + 1, 0x20); }, 0, true},
        {"a byte lost from the version", golden, [](Bytes& b) { b.erase(b.begin() + 3); }, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Character source;
        k.make(source);
        Bytes image = WriteBlock(source);
        k.damage(image);
        // The summons the block holds, as a load puts them.
        source.data()->savedSummons[0].slot = 1, source.data()->savedSummons[0].level = 5;
        source.data()->savedSummons[1].slot = 18, source.data()->savedSummons[1].level = 20;
        Character loaded;
        loaded.FillSentinels();
        const SaveExtensionRead read =
            ReadSaveExtension(image.data(), static_cast<uint32_t>(image.size()), 0, loaded.data());
        EXPECT_EQ(read.unread, k.unread);
        EXPECT_EQ(read.damagedHeader, k.damagedHeader);
        EXPECT_EQ(loaded.data()->saveExtensionVersion, kSaveExtensionVersion);
        for (int s = 0; s < kSaveSections; ++s)
            if (!(k.unread & Bit(s))) {
                EXPECT_TRUE(SameSection(loaded.data(), source.data(), s, kSaveExtensionVersion, 2))
                    << kSaveSectionTags[s] << " is not read with its values";
            }

        Character session;
        session.TakeLoaded(loaded);
        session.data()->homeAct = 2;
        const Bytes saved = WriteBlock(session, &read.keep);
        Character again;
        again.FillSentinels();
        const SaveExtensionRead reread =
            ReadSaveExtension(saved.data(), static_cast<uint32_t>(saved.size()), 0, again.data());
        EXPECT_EQ(again.data()->homeAct, 2) << "the session's home act is lost";
        EXPECT_FALSE(reread.damagedHeader) << "the save mends the header";
        // What was not read is still there for a later build or tool.
        EXPECT_EQ(reread.unread & ~Bit(kHomeSection) & ~Bit(kNoExpSection),
                  k.unread & read.keep.covered & ~Bit(kHomeSection) & ~Bit(kNoExpSection));
    }
}

}   // namespace
}   // namespace mrvn::saveblock
