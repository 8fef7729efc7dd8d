// The save block's reader against damaged forms of six valid blocks: bits
// and bytes flipped, tags swapped, summon counts changed, the block cut at
// every length, one to three bytes inserted or removed at every place, every
// section duplicated, every pair of sections swapped, a home act or switch
// given a value no build writes, junk after the block, blocks whose values
// spell every tag (whole and cut), and two damages in one image (sampled with
// a fixed seed). Whatever the damage: every section whose own bytes are
// intact is read with its values (or, moved out of the sections' order, kept
// with its bytes); a section counted as kept has its tag in the kept bytes; a
// home act or switch whose value alone is out of range is neither read nor
// kept; a load and a save with nothing changed give the block back; and a
// change the session makes to any section that is not kept survives a save
// and a load.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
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

// The golden block with a value of "bk" or "st" made to spell `tag` at the
// section's byte `at` (after its tag), followed by bytes a section of that
// tag may hold (count 1, summon slot 1): a block whose values read as a
// section wherever the real sections around them are gone.
Golden SpellingTag(const Golden& g, int holder, uint32_t at, int tag) {
    Golden v = g;
    v.name = std::string("\"") + kSaveSectionTags[tag] + "\" spelled at " + kSaveSectionTags[holder] + "+" +
             std::to_string(at);
    const uint32_t from = g.spans[holder].start + at;
    const uint8_t spelled[] = {static_cast<uint8_t>(kSaveSectionTags[tag][0]),
                               static_cast<uint8_t>(kSaveSectionTags[tag][1]), 1, 1};
    for (uint32_t i = 0; i < sizeof spelled && from + i < g.spans[holder].end; ++i) v.block[from + i] = spelled[i];
    return v;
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

bool Holds(uint16_t version, int section) { return version >= kSaveExtensionHomeVersion || section < kHomeSection; }

// A damaged image: its bytes, and for each byte the golden byte it still is
// (-1: a byte the damage changed or added).
struct Damaged {
    std::string what;
    Bytes image;
    std::vector<int> origin;
    bool reordered = false;     // sections moved out of their order
    int valueOutOfRange = -1;   // the home act or switch whose value alone was made one no build writes
};

Damaged Intact(const Golden& g) {
    Damaged d{"intact", g.block, {}};
    for (size_t i = 0; i < g.block.size(); ++i) d.origin.push_back(static_cast<int>(i));
    return d;
}

// Bytes [at, at + removed) replaced by `inserted`.
Damaged Edit(const Damaged& from, std::string what, uint32_t at, uint32_t removed, const Bytes& inserted) {
    Damaged d{std::move(what), {}, {}, from.reordered, from.valueOutOfRange};
    d.image.assign(from.image.begin(), from.image.begin() + at);
    d.origin.assign(from.origin.begin(), from.origin.begin() + at);
    d.image.insert(d.image.end(), inserted.begin(), inserted.end());
    d.origin.insert(d.origin.end(), inserted.size(), -1);
    d.image.insert(d.image.end(), from.image.begin() + at + removed, from.image.end());
    d.origin.insert(d.origin.end(), from.origin.begin() + at + removed, from.origin.end());
    return d;
}

// Where the golden span stands whole and in order in the image; -1 when nowhere.
int Find(const Damaged& d, Span span) {
    const auto length = static_cast<int>(span.end - span.start);
    for (int i = 0; i + length <= static_cast<int>(d.origin.size()); ++i) {
        int k = 0;
        while (k < length && d.origin[i + k] == static_cast<int>(span.start) + k) ++k;
        if (k == length) return i;
    }
    return -1;
}

bool IsIntact(const Damaged& d, Span span) { return span.present && Find(d, span) >= 0; }

// The bytes of the section `s` copied right after it.
Damaged Duplicated(const Damaged& from, const Golden& g, int s) {
    const int at = Find(from, g.spans[s]);
    const uint32_t length = g.spans[s].end - g.spans[s].start;
    Damaged d = Edit(from, std::string(kSaveSectionTags[s]) + " duplicated", at + length, 0,
                     Bytes(from.image.begin() + at, from.image.begin() + at + length));
    for (uint32_t k = 0; k < length; ++k) d.origin[at + length + k] = from.origin[at + k];
    return d;
}

// The bytes of two sections exchanged (the first must stand before the second).
Damaged Swapped(const Damaged& from, const Golden& g, int s1, int s2) {
    const int a = Find(from, g.spans[s1]), b = Find(from, g.spans[s2]);
    const auto la = static_cast<int>(g.spans[s1].end - g.spans[s1].start);
    const auto lb = static_cast<int>(g.spans[s2].end - g.spans[s2].start);
    Damaged d{std::string(kSaveSectionTags[s1]) + " and " + kSaveSectionTags[s2] + " swapped", {}, {}, true};
    auto take = [&](int from_, int to) {
        d.image.insert(d.image.end(), from.image.begin() + from_, from.image.begin() + to);
        d.origin.insert(d.origin.end(), from.origin.begin() + from_, from.origin.begin() + to);
    };
    take(0, a);
    take(b, b + lb);
    take(a + la, b);
    take(a, a + la);
    take(b + lb, static_cast<int>(from.image.size()));
    return d;
}

using Kinds = std::vector<std::pair<std::string, std::vector<Damaged>>>;

// Every single damage of a kind, on an intact golden block.
void SingleDamages(const Golden& g, Kinds& kinds) {
    kinds.reserve(kinds.size() + 12);   // the references below stay valid
    const Damaged intact = Intact(g);
    const auto size = static_cast<uint32_t>(g.block.size());
    auto& bits = kinds.emplace_back("one bit flipped", std::vector<Damaged>{}).second;
    for (uint32_t at = 0; at < size; ++at)
        for (int bit = 0; bit < 8; ++bit)
            bits.push_back(Edit(intact, "bit " + std::to_string(bit) + " of byte " + std::to_string(at), at, 1,
                                {static_cast<uint8_t>(g.block[at] ^ (1 << bit))}));
    auto& bytes = kinds.emplace_back("one byte inverted", std::vector<Damaged>{}).second;
    for (uint32_t at = 0; at < size; ++at)
        bytes.push_back(Edit(intact, "byte " + std::to_string(at) + " inverted", at, 1,
                             {static_cast<uint8_t>(g.block[at] ^ 0xFF)}));
    auto& tags = kinds.emplace_back("a tag replaced by another", std::vector<Damaged>{}).second;
    for (int s = 0; s < kSaveSections; ++s)
        for (int other = 0; other < kSaveSections; ++other)
            if (g.spans[s].present && other != s) {
                const char* tag = kSaveSectionTags[other];
                tags.push_back(Edit(intact, std::string(kSaveSectionTags[s]) + "'s tag made " + tag, g.spans[s].start,
                                    2, {static_cast<uint8_t>(tag[0]), static_cast<uint8_t>(tag[1])}));
            }
    auto& counts = kinds.emplace_back("su's count changed", std::vector<Damaged>{}).second;
    for (int count = 0; count <= 256; ++count)
        if (count != g.block[g.spans[kSummonSection].start + 2] && (count <= 130 || count == 255))
            counts.push_back(Edit(intact, "su's count made " + std::to_string(count), g.spans[kSummonSection].start + 2,
                                  1, {static_cast<uint8_t>(count)}));
    auto& cuts = kinds.emplace_back("cut short", std::vector<Damaged>{}).second;
    for (uint32_t length = 0; length < size; ++length)
        cuts.push_back(Edit(intact, "cut at " + std::to_string(length), length, size - length, {}));
    auto& inserted = kinds.emplace_back("bytes inserted", std::vector<Damaged>{}).second;
    auto& removed = kinds.emplace_back("bytes removed", std::vector<Damaged>{}).second;
    for (uint32_t n = 1; n <= 3; ++n) {
        for (uint32_t at = 0; at <= size; ++at)
            inserted.push_back(
                Edit(intact, std::to_string(n) + " inserted at " + std::to_string(at), at, 0, Bytes(n, 0)));
        for (uint32_t at = 0; at + n <= size; ++at)
            removed.push_back(Edit(intact, std::to_string(n) + " removed at " + std::to_string(at), at, n, {}));
    }
    auto& duplicated = kinds.emplace_back("a section duplicated", std::vector<Damaged>{}).second;
    auto& swapped = kinds.emplace_back("two sections swapped", std::vector<Damaged>{}).second;
    for (int s = 0; s < kSaveSections; ++s) {
        if (!g.spans[s].present) continue;
        duplicated.push_back(Duplicated(intact, g, s));
        for (int t = s + 1; t < kSaveSections; ++t)
            if (g.spans[t].present) swapped.push_back(Swapped(intact, g, s, t));
    }
    auto& junk = kinds.emplace_back("junk after the block", std::vector<Damaged>{}).second;
    const Bytes junks[] = {{0},
                           {0, 0, 0},
                           {0xFF, 0xFF},
                           FromHex("687401"),
                           FromHex("78700001"),
                           FromHex("737501010b"),
                           FromHex("626b"),
                           FromHex("6d76000a"),
                           Bytes(40, 0x55)};
    for (const Bytes& tail : junks)
        junk.push_back(Edit(intact, "junk " + ToHex(tail) + " after the block", size, 0, tail));
}

// The home act and the switch, each whole at its place, with a value no
// build writes: the section is not read and the session's value is saved.
// Kept apart from the single damages, whose kinds the two-damage sample draws from.
std::vector<Damaged> ValuesOutOfRange(const Golden& g) {
    const Damaged intact = Intact(g);
    std::vector<Damaged> values;
    const std::pair<int, std::vector<uint8_t>> outOfRange[] = {{kHomeSection, {6, 7, 0x55, 'q', 0xFF}},
                                                               {kNoExpSection, {2, 0x55, 'q', 0xFF}}};
    for (const auto& [s, bytes] : outOfRange) {
        if (!g.spans[s].present) continue;
        for (uint8_t byte : bytes) {
            Damaged d = Edit(intact, std::string(kSaveSectionTags[s]) + "'s value made " + std::to_string(byte),
                             g.spans[s].start + 2, 1, {byte});
            d.valueOutOfRange = s;
            values.push_back(std::move(d));
        }
    }
    return values;
}

// A second damage of any kind, drawn from `random`, on a damaged image.
Damaged SecondDamage(const Damaged& first, const Golden& g, std::mt19937& random) {
    const auto size = static_cast<uint32_t>(first.image.size());
    auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
    std::vector<int> intact;
    for (int s = 0; s < kSaveSections; ++s)
        if (IsIntact(first, g.spans[s])) intact.push_back(s);
    Damaged d;
    for (;;) {
        const uint32_t kind = below(9);
        if (kind == 0 && size > 0) {
            const uint32_t at = below(size);
            const int bit = static_cast<int>(below(8));
            d = Edit(first, "bit " + std::to_string(bit) + " of byte " + std::to_string(at), at, 1,
                     {static_cast<uint8_t>(first.image[at] ^ (1 << bit))});
        } else if (kind == 1 && size > 0) {
            const uint32_t at = below(size);
            d = Edit(first, "byte " + std::to_string(at) + " inverted", at, 1,
                     {static_cast<uint8_t>(first.image[at] ^ 0xFF)});
        } else if (kind == 2) {
            const uint32_t at = below(size + 1), n = 1 + below(3);
            d = Edit(first, std::to_string(n) + " inserted at " + std::to_string(at), at, 0, Bytes(n, 0));
        } else if (kind == 3 && size > 3) {
            const uint32_t n = 1 + below(3), at = below(size - n + 1);
            d = Edit(first, std::to_string(n) + " removed at " + std::to_string(at), at, n, {});
        } else if (kind == 4 && size > 0) {
            const uint32_t length = below(size);
            d = Edit(first, "cut at " + std::to_string(length), length, size - length, {});
        } else if (kind == 5 && !intact.empty()) {
            d = Duplicated(first, g, intact[below(static_cast<uint32_t>(intact.size()))]);
        } else if (kind == 6 && intact.size() >= 2) {
            const uint32_t i = below(static_cast<uint32_t>(intact.size()) - 1);
            const uint32_t j = i + 1 + below(static_cast<uint32_t>(intact.size()) - i - 1);
            const int s = intact[i], t = intact[j];
            if (Find(first, g.spans[s]) > Find(first, g.spans[t])) continue;
            d = Swapped(first, g, s, t);
        } else if (kind == 7) {
            d = Edit(first, "junk after the block", size, 0, {0x68, 0x74, static_cast<uint8_t>(below(3))});
        } else if (kind == 8 && !intact.empty()) {
            const int s = intact[below(static_cast<uint32_t>(intact.size()))];
            const char* tag = kSaveSectionTags[(s + 1 + below(kSaveSections - 1)) % kSaveSections];
            d = Edit(first, std::string(kSaveSectionTags[s]) + "'s tag made " + tag,
                     static_cast<uint32_t>(Find(first, g.spans[s])), 2,
                     {static_cast<uint8_t>(tag[0]), static_cast<uint8_t>(tag[1])});
        } else {
            continue;
        }
        d.reordered = d.reordered || first.reordered;
        d.valueOutOfRange = -1;   // the second damage may have hit that section too
        d.what = first.what + ", then " + d.what;
        return d;
    }
}

// The kept bytes hold the section's tag: a section counts as kept only where
// its own bytes stand.
bool TagInKeptBytes(const SaveExtensionRead& read, int section) {
    const char* tag = kSaveSectionTags[section];
    for (uint8_t r = 0; r < read.keep.runCount; ++r) {
        const uint8_t* bytes = read.keep.bytes + read.keep.runs[r].offset;
        for (uint32_t i = 0; i + 1 < read.keep.runs[r].length; ++i)
            if (bytes[i] == static_cast<uint8_t>(tag[0]) && bytes[i + 1] == static_cast<uint8_t>(tag[1])) return true;
    }
    return false;
}

struct Tally {
    int images = 0, intact = 0, read = 0, moved = 0, named = 0, whole = 0, unread = 0, kept = 0, leftOut = 0,
        changes = 0;
    void Add(const Tally& t) {
        images += t.images, intact += t.intact, read += t.read, moved += t.moved, named += t.named, whole += t.whole,
            unread += t.unread, kept += t.kept, leftOut += t.leftOut, changes += t.changes;
    }
};

// Why an intact section may go unread, where the image leaves no reading
// that reads it as good as the one taken. Empty when none does.
std::string TrueTie(const Golden& g, const SaveExtensionRead& read, int section) {
    // The version word now names 0x0900, and a block of that version holds
    // no "ht" and "xp": they are not read, whatever follows "st".
    if (read.version != 0 && !Holds(read.version, section) && Holds(g.version, section))
        return "the version word names 0x0900, whose blocks hold no ht and xp";
    return "";
}

// One damaged image: read, saved unchanged, read again, saved with a change
// to every section, read again.
// `lenient`: an intact section that is not read is counted, not failed (two
// damages, or sections moved out of their order, can leave a reading of
// other bytes as good by the reader's rules); every other check holds.
void Check(const Golden& g, PlayerData* reference, uint32_t summons, const Damaged& d, Tally& tally,
           std::set<std::string>& named, bool lenient) {
    SCOPED_TRACE(g.name + ": " + d.what + " (" + ToHex(d.image) + ")");
    ++tally.images;
    const auto size = static_cast<uint32_t>(d.image.size());
    Character loaded;
    loaded.FillSentinels();
    const SaveExtensionRead read = ReadSaveExtension(d.image.data(), size, 0, loaded.data());

    for (int s = 0; s < kSaveSections; ++s) {
        if (!(read.keep.covered & Bit(s))) continue;
        ++tally.kept;
        EXPECT_TRUE(read.unread & Bit(s)) << kSaveSectionTags[s] << " is read and kept";
        EXPECT_TRUE(TagInKeptBytes(read, s)) << kSaveSectionTags[s] << " is kept without its tag in the kept bytes";
    }

    // A home act or switch whose value alone is out of range is not read and
    // not kept: the session's change to it is checked below with the others.
    if (d.valueOutOfRange >= 0) {
        EXPECT_TRUE(read.unread & Bit(d.valueOutOfRange)) << "read with a value out of range";
        EXPECT_FALSE(read.keep.covered & Bit(d.valueOutOfRange)) << "kept for a value out of range";
        EXPECT_TRUE(read.keep.empty()) << "bytes kept from a block whose other sections are whole";
    }

    // Every intact section is read with its values.
    for (int s = 0; s < kSaveSections; ++s) {
        if (!IsIntact(d, g.spans[s])) continue;
        ++tally.intact;
        const bool same = SameSection(loaded.data(), reference, s, g.version, summons);
        if (same && !(read.unread & Bit(s))) {
            ++tally.read;
            continue;
        }
        if (read.version == 0 && Find(d, Span{true, 0, kSaveExtensionHeaderBytes}) < 0 && size < 4) {
            ++tally.whole;   // a cut header leaves no block
            continue;
        }
        if (read.keep.whole) {
            // The bytes in the version's place after an intact magic now name
            // another build's version: the block goes back as it came.
            const uint16_t word = static_cast<uint16_t>(d.image[2] | (d.image[3] << 8));
            EXPECT_TRUE(d.image[0] == 'm' && d.image[1] == 'v' &&
                        (word < kSaveExtensionFirstVersion || word > kSaveExtensionVersion))
                << "kept whole without another version named";
            ++tally.whole;
            continue;
        }
        if (d.reordered && (read.keep.covered & Bit(s))) {
            ++tally.moved;   // out of the order: kept whole, its bytes win
            continue;
        }
        const std::string why = TrueTie(g, read, s);
        if (!why.empty()) {
            named.insert(why);
            ++tally.named;
            continue;
        }
        if (lenient) {
            ++tally.unread;
            continue;
        }
        ADD_FAILURE() << kSaveSectionTags[s] << " is intact but "
                      << (same ? "not counted as read" : "not read with its values");
    }

    // A save with nothing changed gives the block back, but for a header it
    // mends, the sections it writes afresh and stale copies it leaves out;
    // a save that leaves the kept bytes out writes the plain block.
    Character session;
    session.TakeLoaded(loaded);
    SaveExtensionWrite written;
    const Bytes saved = WriteBlock(session, &read.keep, &written);
    const bool fresh = (read.unread & ~read.keep.covered) != 0;
    const bool headerIntact = Find(d, Span{true, 0, kSaveExtensionHeaderBytes}) == 0;
    if (written.keptLeftOut) {
        ++tally.leftOut;
        EXPECT_EQ(ToHex(saved), ToHex(WriteBlock(session))) << "kept bytes left out, yet not the plain block";
    } else if (read.keep.whole ||
               (g.version == kSaveExtensionVersion && headerIntact && !fresh && saved.size() == d.image.size())) {
        EXPECT_EQ(ToHex(saved), ToHex(d.image)) << "saved with nothing changed";
    }

    // That save loads the same way again, and a second save changes nothing.
    Character again;
    again.FillSentinels();
    const SaveExtensionRead reread =
        ReadSaveExtension(saved.data(), static_cast<uint32_t>(saved.size()), 0, again.data());
    if (!read.keep.whole && read.version != 0) {
        EXPECT_EQ(reread.keep.covered, written.keptLeftOut ? 0 : read.keep.covered) << "kept otherwise after a save";
        for (int s = 0; s < kSaveSections; ++s)
            if (Holds(read.version, s) && !(read.unread & Bit(s))) {
                EXPECT_TRUE(SameSection(again.data(), loaded.data(), s, read.version, kSavedSummons))
                    << kSaveSectionTags[s] << " reads otherwise after a save";
            }
    }
    Character second;
    second.TakeLoaded(again);
    EXPECT_EQ(ToHex(WriteBlock(second, &reread.keep)), ToHex(saved)) << "a second save changes the block";

    // The session's change to every section that is not kept survives a
    // save and a load; a kept section is still kept, its tag in the kept bytes.
    PlayerData* changed = session.data();
    changed->earnedFlags = 0x4B;
    changed->playedSeconds = 777;
    changed->monsterKills += 3;
    changed->killDeathCounters[16] += 1;
    changed->homeAct = changed->homeAct == 2 ? 4 : 2;
    changed->noExperience = changed->noExperience == 1 ? 0 : 1;
    session.AddPet(2, 94, 33);   // slot 7
    SaveExtensionWrite changedWrite;
    const Bytes changedSave = WriteBlock(session, &read.keep, &changedWrite);
    Character after;
    after.FillSentinels();
    const SaveExtensionRead last =
        ReadSaveExtension(changedSave.data(), static_cast<uint32_t>(changedSave.size()), 0, after.data());
    if (read.keep.whole || read.version == 0) return;
    for (int s = 0; s < kSaveSections; ++s) {
        if ((read.keep.covered & Bit(s)) && !changedWrite.keptLeftOut) {
            EXPECT_TRUE(last.unread & Bit(s)) << kSaveSectionTags[s] << ": its kept bytes are read";
            EXPECT_TRUE(TagInKeptBytes(last, s)) << kSaveSectionTags[s] << ": kept without its tag after a save";
            continue;
        }
        ++tally.changes;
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

TEST(SaveBlockDamage, EveryIntactSectionIsReadAndEveryChangeSurvives) {
    const auto started = std::chrono::steady_clock::now();
    std::map<std::string, Tally> tallies;
    std::vector<std::string> kindOrder;
    std::set<std::string> named;
    auto run = [&](const Golden& g, const Kinds& kinds) {
        Character reference;
        reference.FillSentinels();
        const SaveExtensionRead clean =
            ReadSaveExtension(g.block.data(), static_cast<uint32_t>(g.block.size()), 0, reference.data());
        ASSERT_TRUE(clean.whole) << g.name;
        const uint32_t summons = g.block[g.spans[kSummonSection].start + 2];
        for (const auto& [kind, images] : kinds) {
            if (!tallies.count(kind)) kindOrder.push_back(kind);
            for (const Damaged& d : images)
                Check(g, reference.data(), summons, d, tallies[kind], named, d.reordered || kind == "two damages");
        }
    };

    const std::vector<Golden> goldens = Goldens();
    std::vector<Kinds> singles(goldens.size());
    for (size_t i = 0; i < goldens.size(); ++i) {
        SingleDamages(goldens[i], singles[i]);
        run(goldens[i], singles[i]);
    }

    // Each golden block with a home act or switch out of range.
    for (const Golden& g : goldens) {
        Kinds kinds;
        kinds.emplace_back("a value out of range", ValuesOutOfRange(g));
        run(g, kinds);
    }

    // Values of "bk" and "st" that spell each tag at each place, the block
    // whole and cut at every length from there on.
    const Golden& golden = goldens[0];
    for (int holder : {kFlagsSection, kStatsSection}) {
        const Span span = golden.spans[holder];
        for (uint32_t at = 2; at + 2 <= span.end - span.start; ++at)
            for (int tag = 0; tag < kSaveSections; ++tag) {
                const Golden v = SpellingTag(golden, holder, at, tag);
                Kinds kinds;
                auto& images = kinds.emplace_back("values spelling a tag", std::vector<Damaged>{}).second;
                const Damaged intact = Intact(v);
                images.push_back(intact);
                const auto size = static_cast<uint32_t>(v.block.size());
                for (uint32_t length = span.start + at; length < size; ++length)
                    images.push_back(Edit(intact, "cut at " + std::to_string(length), length, size - length, {}));
                run(v, kinds);
            }
    }

    // Two damages in one image: a single damage, then a second of any kind.
    std::mt19937 random(122);
    for (int n = 0; n < 4000; ++n) {
        const size_t which = random() % goldens.size();
        const Kinds& kinds = singles[which];
        const auto& images = kinds[random() % kinds.size()].second;
        if (images.empty()) continue;
        const Damaged& first = images[random() % images.size()];
        Kinds two;
        two.emplace_back("two damages", std::vector<Damaged>{SecondDamage(first, goldens[which], random)});
        run(goldens[which], two);
    }

    std::printf("%-26s %7s %7s %6s %6s %6s %6s %6s %6s %8s %8s\n", "damage", "images", "intact", "read", "moved",
                "named", "whole", "unread", "kept", "left out", "changes");
    Tally total;
    for (const std::string& kind : kindOrder) {
        const Tally& t = tallies[kind];
        std::printf("%-26s %7d %7d %6d %6d %6d %6d %6d %6d %8d %8d\n", kind.c_str(), t.images, t.intact, t.read,
                    t.moved, t.named, t.whole, t.unread, t.kept, t.leftOut, t.changes);
        total.Add(t);
    }
    std::printf("%-26s %7d %7d %6d %6d %6d %6d %6d %6d %8d %8d\n", "all", total.images, total.intact, total.read,
                total.moved, total.named, total.whole, total.unread, total.kept, total.leftOut, total.changes);
    for (const std::string& why : named) std::printf("named, not read: %s\n", why.c_str());
    std::printf("%.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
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

namespace mrvn::saveblock {
namespace {

// Damages that cost a player's values for good before: the session's change
// to every section that is not kept survives two rounds of save and load, and
// a kept section's bytes (its tag among them) are still in the block.
TEST(SaveBlockDamage, ACutOrAMovedSectionCostsOnlyItself) {
    auto block = [](void (*make)(Character&)) {
        Character c;
        make(c);
        return WriteBlock(c);
    };
    auto fiveSummons = [](Character& c) {
        MakeGoldenCharacter(c);
        c.data()->petLists[0].first = c.data()->petLists[3].first = nullptr;
        for (int i = 0; i < 5; ++i) c.AddPet(1, 80, static_cast<uint8_t>(i + 1));
    };
    // The kills spell "st"-free values; counters 0 and 15 spell "ht" and "xp"
    // inside st, each followed by a value the section may hold.
    auto spelling = [](Character& c) {
        MakeGoldenCharacter(c);
        c.data()->killDeathCounters[0] = 0x7468;
        c.data()->killDeathCounters[1] = 0x0001;
        c.data()->killDeathCounters[15] = 0x7078;
        c.data()->killDeathCounters[16] = 0x0001;
    };
    const Bytes golden = block(MakeGoldenCharacter);
    const Bytes old0901 = FromHex(
        "6d760109737501020362"
        "6b01000000"
        "7374"
        "10000000"
        "20000000" +
        Repeat("0700", 15) + "687404787001");
    struct Case {
        const char* what;
        Bytes image;
        uint8_t kept;   // sections whose bytes the saves keep
    };
    Bytes swapped = golden;   // su at 4, bk at 11, st at 17..61
    std::rotate(swapped.begin() + 11, swapped.begin() + 17, swapped.begin() + 61);
    Bytes duplicated = golden;
    duplicated.insert(duplicated.begin() + 17, golden.begin() + 11, golden.begin() + 17);
    Bytes oldVersion = old0901;
    oldVersion[2] = 0x00;   // 0x0901 made 0x0900 by one bit
    const Case cases[] = {
        {"the golden block cut at 8 bytes, inside su", Bytes(golden.begin(), golden.begin() + 8), Bit(kSummonSection)},
        {"five summons cut 14 bytes in",
         [&] {
             Bytes b = block(fiveSummons);
             b.resize(14);
             return b;
         }(),
         Bit(kSummonSection)},
        {"counters spell ht and xp inside st, the block cut where st ends",
         [&] {
             Bytes b = block(spelling);
             b.resize(61);
             return b;
         }(),
         0},
        {"a version word made 0x0900 by one bit", oldVersion, 0},
        {"bk and st swapped", swapped, Bit(kStatsSection)},
        {"bk duplicated", duplicated, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = c.image;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            Character loaded;
            loaded.FillSentinels();
            const SaveExtensionRead read =
                ReadSaveExtension(image.data(), static_cast<uint32_t>(image.size()), 0, loaded.data());
            EXPECT_EQ(read.keep.covered, c.kept);
            // The session earns flags 0x4B, plays to 777 s, kills one more, sets its home act.
            Character session;
            session.TakeLoaded(loaded);
            session.data()->earnedFlags = 0x4B + round;
            session.data()->playedSeconds = 777 + round;
            session.data()->killDeathCounters[16] = static_cast<uint16_t>(40 + round);
            session.data()->homeAct = static_cast<uint8_t>(2 + round);
            session.data()->noExperience = round;
            image = WriteBlock(session, &read.keep);
            Character after;
            after.FillSentinels();
            const SaveExtensionRead last =
                ReadSaveExtension(image.data(), static_cast<uint32_t>(image.size()), 0, after.data());
            EXPECT_EQ(last.unread, c.kept) << ToHex(image);
            EXPECT_EQ(last.keep.covered, c.kept);
            const PlayerData* d = after.data();
            EXPECT_EQ(d->earnedFlags, 0x4Bu + round) << "bk";
            EXPECT_EQ(d->homeAct, 2 + round) << "ht";
            EXPECT_EQ(d->noExperience, round) << "xp";
            if (!(c.kept & Bit(kStatsSection))) {
                EXPECT_EQ(d->playedSeconds, 777u + round) << "st";
                EXPECT_EQ(d->killDeathCounters[16], 40 + round) << "st";
            } else {
                // The moved section's own bytes (1,000 kills) are still in the block.
                EXPECT_NE(ToHex(image).find(ToHex(golden.data() + 17, 44)), std::string::npos);
            }
        }
    }
}

}   // namespace
}   // namespace mrvn::saveblock
