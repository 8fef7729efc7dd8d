// The server's chat commands on the simulated world: each line's replies
// (text bytes, colour, the sender or every player) or the line handed to the
// host's chat handler with its four values; hostile messages read only inside
// their size; the handler reached from the host's message table.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "morvane/binding/GameModules.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/binding/HostEdges.h"
#include "morvane/skills/MessageHandlers.h"
#include "morvane/top/PatchTable.h"
#include "tests/morvane/support/AllocationCounter.h"
#include "tests/morvane/support/HostCaller.h"
#include "tests/morvane/support/PatchSites.h"
#include "tests/morvane/support/WorldTest.h"

namespace mrvn {
namespace {

using testing::ToWord;
using Words = std::vector<uint32_t>;
using Lines = std::vector<std::string>;

// A distinctive value returned by the host's chat handler, so a result equal to it shows the line
// reached the host rather than being answered here.
constexpr int32_t kHostResult = 0x2A;
// Outcome's marker for exactly one host call that received the game, Alice, the message pointer
// and the size unchanged.
constexpr const char* kPassedOn = "passed on";

// Quests the host's flag routine answers per act: acts 2 to 5.
constexpr int32_t kActQuests[] = {7, 15, 23, 28};

// Builds a chat message: three fixed header bytes, then the text, then a NUL. ".help" gives 3 + 5
// + 1 = 9 bytes, and an empty text gives 4.
std::vector<uint8_t> ChatMessage(const std::string& text) {
    std::vector<uint8_t> bytes = {0x15, 0x01, 0x00};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Formats one reply as "to|colour|text", the form that Outcome and every expected case compare.
// For example, Reply("Alice", 7, "x") is "Alice|7|x".
std::string Reply(const char* to, int colour, const std::string& text) {
    return std::string(to) + "|" + std::to_string(colour) + "|" + text;
}

// A chat message as sent: "recipient|colour|text" (the name field is the recipient's).
std::string SentLine(const std::vector<uint8_t>& bytes) {
    // The recipient name is a NUL-terminated string that starts at byte 10. bytes.at throws on a
    // message too short to reach it instead of reading past it.
    const std::string to(reinterpret_cast<const char*>(&bytes.at(10)));
    // The text starts after the name and its NUL, so for "Alice" it starts at 10 + 5 + 1 = 16.
    const std::string text(reinterpret_cast<const char*>(&bytes.at(11 + to.size())));
    // The colour is the single byte at offset 8.
    return Reply(to.c_str(), bytes.at(8), text);
}

// A message whose last byte ends a readable page: a read past its size faults.
class GuardedMessage {
public:
    // Rounds the size up to whole pages and adds one more page that becomes unreadable. With
    // 4096-byte pages, a 9-byte message maps 2 pages and a 5000-byte one maps 3. An empty message
    // maps 1, which is the guard page alone.
    explicit GuardedMessage(const std::vector<uint8_t>& bytes) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t pages = (bytes.size() + page_ - 1) / page_ + 1;
        length_ = pages * page_;
        base_ =
            static_cast<uint8_t*>(mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED) throw std::runtime_error("cannot map a guarded message");
        uint8_t* guard = base_ + length_ - page_;
        // Only the last page loses access. Any read past the message's final byte lands there and
        // crashes the test instead of passing unnoticed.
        mprotect(guard, page_, PROT_NONE);
        // The message is placed to end exactly where the guard starts: 9 bytes occupy offsets 4087
        // to 4095 of an 8192-byte mapping. An empty message points at the guard itself and copies
        // nothing.
        at_ = guard - bytes.size();
        if (!bytes.empty()) std::memcpy(at_, bytes.data(), bytes.size());
    }
    // The destructor unmaps the pages. Copying is deleted so that no second object unmaps the same
    // pages again.
    ~GuardedMessage() { munmap(base_, length_); }
    GuardedMessage(const GuardedMessage&) = delete;
    GuardedMessage& operator=(const GuardedMessage&) = delete;
    const uint8_t* bytes() const { return at_; }

private:
    size_t page_ = 0, length_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* at_ = nullptr;
};

// Two players, Alice and Bob, so a broadcast shows as a pair of sends. Alice is always the sender,
// with counters chosen so each reply reveals which field it read.
class ServerChatCommands : public testing::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        alice_ = world().AddPlayer("Alice");
        bob_ = world().AddPlayer("Bob");
        PlayerData* data = PlayerDataOf(alice_);
        // The count exceeds INT32_MAX, so the expected "4000000000" shows it is printed as
        // unsigned.
        data->monsterKills = 4000000000u;   // above the signed range
        // Each counter holds 101 plus its slot. Dclone shows slots 0 and 1 (101, 102), rathma
        // slots 2 and 3, ubers slot 6 (107), act bosses slots 8 to 12, deaths slot 13 (114), maps
        // 14 and dungeons 15.
        for (int slot = 0; slot < kKillDeathCounters; ++slot)
            data->killDeathCounters[slot] = static_cast<uint16_t>(101 + slot);
        data->killDeathCounters[4] = 904;   // +908 and +910 are shown by no command
        data->killDeathCounters[5] = 905;
        data->killDeathCounters[16] = 65535;   // player kills, the whole 16 bits
        // 7322 seconds is 2 h (7200), 2 m (120) and 2 s, which gives the "2h 2m 2s" the cases
        // expect.
        data->playedSeconds = 7322;
        // The set-home cases start from act 4, and every other test checks that it stayed 4.
        data->homeAct = 4;
        questRecord_ = world().Allocate(0x60);
        data->questRecords[0] = questRecord_;
        grantedQuest_ = -1;
        // The flag routine reports only quest grantedQuest_, flag 0, on Alice's first quest
        // record. Any other record or quest reads as unset, so each case grants exactly one quest.
        MRVN_STAND_IN(world(), D2COMMON_GetQuestFlag, [this](void* record, int32_t quest, int32_t flag) {
            return record == questRecord_ && quest == grantedQuest_ && flag == 0 ? 1 : 0;
        });
        // The host chat handler's record is kept so Outcome can inspect its calls. The handler
        // returns kHostResult.
        host_ = &MRVN_STAND_IN(world(), D2GAME_HandleChatPacket,
                               [](GameInstance*, Unit*, const uint8_t*, uint32_t) { return kHostResult; });
    }

    // The replies as "to|colour|text", a broadcast to both players as "all";
    // "passed on" when the host's handler got the four values unchanged.
    Lines Outcome(const uint8_t* message, uint32_t size, int32_t result) {
        // Each sent message becomes one line, except where two sends fold into one "all" line.
        Lines out;
        const auto& sent = world().sent();
        for (size_t i = 0; i < sent.size(); ++i) {
            const std::string line = SentLine(sent[i].bytes);
            // Alice's line followed by the same to Bob is one to every player.
            if (i + 1 < sent.size() && sent[i].client == ClientOf(alice_) && sent[i + 1].client == ClientOf(bob_)) {
                const std::string next = SentLine(sent[i + 1].bytes);
                if (next.substr(next.find('|')) == line.substr(line.find('|'))) {
                    out.push_back("all" + line.substr(line.find('|')));
                    ++i;
                    continue;
                }
            }
            out.push_back(line);
        }
        // A host call counts as passed on only when it is the only call and has the same four
        // values this line was given.
        const auto& calls = host_->calls();
        if (!calls.empty()) {
            const Words same = {ToWord(world().game()), ToWord(alice_), ToWord(message), size};
            out.push_back(calls.size() == 1 && calls[0] == same ? kPassedOn : "passed on with other values");
            // A nonzero result is reported: after a host call, when it differs from kHostResult;
            // with no host call, whenever it is not 0.
            if (result != kHostResult) out.push_back("result " + std::to_string(result));
        } else if (result != 0) {
            out.push_back("result " + std::to_string(result));
        }
        return out;
    }

    Lines Say(const std::string& text) {
        // Clears earlier sends and recorded calls so Outcome sees only this line's effects.
        world().ClearCalls();
        const std::vector<uint8_t> message = ChatMessage(text);
        const auto size = static_cast<uint32_t>(message.size());
        const int32_t result = MrvnEdge_HandleChatCommand(world().game(), alice_, message.data(), size);
        return Outcome(message.data(), size, result);
    }

    Lines SayGuarded(const std::vector<uint8_t>& bytes) {
        world().ClearCalls();
        // The guarded copy stays mapped until Outcome has compared its address with the one the
        // host call recorded.
        GuardedMessage message(bytes);
        const auto size = static_cast<uint32_t>(bytes.size());
        const int32_t result = MrvnEdge_HandleChatCommand(world().game(), alice_, message.bytes(), size);
        return Outcome(message.bytes(), size, result);
    }

    static ClientRecord* ClientOf(Unit* player) { return PlayerDataOf(player)->client; }
    PlayerData& Data() { return *PlayerDataOf(alice_); }

    Unit* alice_ = nullptr;
    Unit* bob_ = nullptr;
    void* questRecord_ = nullptr;
    int32_t grantedQuest_ = -1;
    testing::StandIn* host_ = nullptr;
};

// The prefix every broadcast kill line carries before its text. The .deaths broadcast and the
// .allstats replies have no such prefix.
const std::string kNamed = "\377c4Alice\377c0: \377c1";
// Sent only to the sender in colour 8 when the kill argument is missing, empty or not one of the
// listed words.
const std::string kKillList =
    "Choose the type of kill: .kills all, dclone, rathma, ubers, ancients, maps, dungeons, bosses, players";

TEST_F(ServerChatCommands, CountersAreReportedToTheRightPlayersInTheirColours) {
    struct Case {
        const char* line;
        Lines expected;
    };
    // ".kills  all" (two blanks) reads an empty first argument. ".kills all and more" shows that
    // later words are ignored, and ".kills ALL" shows that the argument is case sensitive.
    const Case cases[] = {
        {".kills all", {Reply("all", 1, kNamed + "Monster Kills: 4000000000")}},
        {".kills dclone", {Reply("all", 1, kNamed + "Solo Diablo Clone Kills: 101, Tier 2: 102")}},
        {".kills rathma", {Reply("all", 1, kNamed + "Solo Rathma Kills: 103, Tier 2: 104")}},
        {".kills ubers", {Reply("all", 1, kNamed + "Uber Tristram Kills: 107")}},
        {".kills ancients", {Reply("all", 1, kNamed + "Uber Ancients Kills: 108")}},
        {".kills maps", {Reply("all", 1, kNamed + "Map Boss Kills: 115")}},
        {".kills dungeons", {Reply("all", 1, kNamed + "Dungeon Boss Kills: 116")}},
        {".kills bosses",
         {Reply("all", 1,
                kNamed + "Act Boss Kills: Andariel: 109, Duriel: 110, Mephisto: 111, Diablo: 112, Baal: 113")}},
        {".kills players", {Reply("all", 1, kNamed + "Player Kills: 65535")}},
        {".kills all and more", {Reply("all", 1, kNamed + "Monster Kills: 4000000000")}},
        {".kills", {Reply("Alice", 8, kKillList)}},
        {".kills ", {Reply("Alice", 8, kKillList)}},
        {".kills  all", {Reply("Alice", 8, kKillList)}},   // two blanks: an empty argument
        {".kills goblins", {Reply("Alice", 8, kKillList)}},
        {".kills ALL", {Reply("Alice", 8, kKillList)}},
        {".deaths", {Reply("all", 1, "Alice has died 114 times")}},
        {".deaths please", {Reply("all", 1, "Alice has died 114 times")}},
        {".played", {Reply("Alice", 7, "Time Played: 2h 2m 2s")}},
        {".allstats",
         {Reply("Alice", 7, "All character stats for \377c4Alice"), Reply("Alice", 7, "Time Played: 2h 2m 2s"),
          Reply("Alice", 1, "Deaths: 114"), Reply("Alice", 1, "Monster Kills: 4000000000"),
          Reply("Alice", 1, "Solo Diablo Clone Kills: 101, Tier 2: 102"),
          Reply("Alice", 1, "Solo Rathma Kills: 103, Tier 2: 104"), Reply("Alice", 1, "Uber Tristram Kills: 107"),
          Reply("Alice", 1, "Uber Ancients Kills: 108"), Reply("Alice", 1, "Map Boss Kills: 115"),
          Reply("Alice", 1, "Dungeon Boss Kills: 116"),
          Reply("Alice", 1, "Act Boss Kills: Andariel: 109, Duriel: 110, Mephisto: 111, Diablo: 112, Baal: 113"),
          Reply("Alice", 1, "Player Kills: 65535")}},
        {".help",
         {Reply("Alice", 7, ".kills <kill_type>: Display the number of monster kills achieved by this character"),
          Reply("Alice", 7, ".deaths: Display the number of deaths on this character"),
          Reply("Alice", 7, ".played: Display the time played on this character"),
          Reply("Alice", 7, ".allstats: Displays the time played, deaths, and all kill type stats on this character"),
          Reply("Alice", 7,
                ".set-home [0..5]: Sets the selected act number as starting town on load. '.set-home 0' clears "
                "this."),
          Reply("Alice", 7, ".noexp: Toggle no experience gain"),
          Reply("Alice", 7, ".savepath: Shows the save path to your character files"),
          Reply("Alice", 7, ".savehotkeys: Saves your current character's hotkeys to default_mrvn.key"),
          Reply("Alice", 7, ".loadhotkeys: Loads hotkeys from default_mrvn.key")}},
        // Anything else is chat: case matters, the whole word counts, and
        // ".help" is compared with the whole text.
        {".help x", {kPassedOn}},
        {".help ", {kPassedOn}},
        {".KILLS all", {kPassedOn}},
        {".killsall", {kPassedOn}},
        {" .kills all", {kPassedOn}},
        {"hello everyone", {kPassedOn}},
        {"", {kPassedOn}},
    };
    for (const Case& c : cases) EXPECT_EQ(Say(c.line), c.expected) << c.line;
    // No counter command touches the home act or the experience flag.
    EXPECT_EQ(Data().homeAct, 4);
    EXPECT_EQ(Data().noExperience, 0);
}

TEST_F(ServerChatCommands, PlayedTimeShowsHoursAndMinutesOnlyAboveZero) {
    // Hours and minutes appear only when nonzero, so 3600 shows "1h 0s" with no "0m". 4294967295
    // is 1193046 h (4294965600 s), plus 28 m (1680 s), plus 15 s.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0s"}, {59, "59s"}, {60, "1m 0s"}, {3600, "1h 0s"}, {3661, "1h 1m 1s"}, {4294967295u, "1193046h 28m 15s"},
    };
    for (auto [seconds, shown] : cases) {
        Data().playedSeconds = seconds;
        EXPECT_EQ(Say(".played"), Lines{Reply("Alice", 7, std::string("Time Played: ") + shown)}) << seconds;
    }
}

TEST_F(ServerChatCommands, SetHomeNeedsTheActsQuestAndReadsDigitsWithoutWrapping) {
    const std::string invalid = "Invalid act number selected. Please select from 0 to 5, like '.set-home 2' for Act 2.";
    const std::string noAccess = "You don't have access to this act yet.";
    struct Case {
        const char* argument;
        bool questRecord;
        int32_t grantedQuest;
        Lines expected;
        uint8_t homeAct;   // from 4
    };
    // Act 1 needs only a quest record, and acts 2 to 5 need quests 7, 15, 23 and 28. Act 0 clears
    // without any record. Values above 5 are rejected, including 2^32 + 1, which a 32-bit read
    // would wrap to 1. Letters, signs and an empty argument make the line chat. The reply echoes
    // the argument as typed ("02").
    const Case cases[] = {
        {"0", false, -1, {Reply("Alice", 5, "Cleared home town.")}, 0},
        {"1", true, -1, {Reply("Alice", 2, "Saved act 1 as home town.")}, 1},
        {"1", false, -1, {Reply("Alice", 1, noAccess)}, 4},
        {"2", true, 7, {Reply("Alice", 2, "Saved act 2 as home town.")}, 2},
        {"2", true, 15, {Reply("Alice", 1, noAccess)}, 4},
        {"3", true, 15, {Reply("Alice", 2, "Saved act 3 as home town.")}, 3},
        {"3", true, 23, {Reply("Alice", 1, noAccess)}, 4},
        {"4", true, 23, {Reply("Alice", 2, "Saved act 4 as home town.")}, 4},
        {"4", true, 28, {Reply("Alice", 1, noAccess)}, 4},
        {"5", true, 28, {Reply("Alice", 2, "Saved act 5 as home town.")}, 5},
        {"5", true, 7, {Reply("Alice", 1, noAccess)}, 4},
        {"02", true, 7, {Reply("Alice", 2, "Saved act 02 as home town.")}, 2},
        {"6", true, 28, {Reply("Alice", 1, invalid)}, 4},
        {"7", true, 28, {Reply("Alice", 1, invalid)}, 4},
        {"256", true, 28, {Reply("Alice", 1, invalid)}, 4},
        {"4294967297", true, 7, {Reply("Alice", 1, invalid)}, 4},   // 2^32 + 1 must not read as act 1
        {"4294967298", true, 7, {Reply("Alice", 1, invalid)}, 4},
        {"2a", true, 7, {kPassedOn}, 4},
        {"-2", true, 7, {kPassedOn}, 4},
        {"+2", true, 7, {kPassedOn}, 4},
        {"", true, 7, {kPassedOn}, 4},
        {" 2", true, 7, {kPassedOn}, 4},   // two blanks: an empty argument
        {"2 3x", true, 7, {Reply("Alice", 2, "Saved act 2 as home town.")}, 2},
    };
    for (const Case& c : cases) {
        // Each case resets the home act to 4 and sets the quest record, so a rejected save shows
        // as 4.
        Data().homeAct = 4;
        Data().questRecords[0] = c.questRecord ? questRecord_ : nullptr;
        grantedQuest_ = c.grantedQuest;
        EXPECT_EQ(Say(std::string(".set-home ") + c.argument), c.expected) << c.argument << " quest " << c.grantedQuest;
        EXPECT_EQ(Data().homeAct, c.homeAct) << c.argument << " quest " << c.grantedQuest;
    }
    Data().homeAct = 4;
    // With no blank after the command there is no argument, so the line goes to the host.
    EXPECT_EQ(Say(".set-home"), Lines{kPassedOn});
    EXPECT_EQ(Data().homeAct, 4);
}

TEST_F(ServerChatCommands, NoExperienceFlipsEachTime) {
    const std::string off =
        "Your character no longer gains experience. Type '.noexp' again to re-enable experience gain.";
    const std::string on = "Your character gains experience again.";
    // The first call turns experience off (colour 1) and the next turns it back on (colour 2). A
    // trailing word does not stop the toggle.
    EXPECT_EQ(Say(".noexp"), Lines{Reply("Alice", 1, off)});
    EXPECT_EQ(Data().noExperience, 1);
    EXPECT_EQ(Say(".noexp"), Lines{Reply("Alice", 2, on)});
    EXPECT_EQ(Data().noExperience, 0);
    EXPECT_EQ(Say(".noexp word"), Lines{Reply("Alice", 1, off)});
    EXPECT_EQ(Data().noExperience, 1);
    Data().noExperience = 7;   // any set value counts as set
    EXPECT_EQ(Say(".noexp"), Lines{Reply("Alice", 2, on)});
    EXPECT_EQ(Data().noExperience, 0);
    // ".noexpx" is not the command, because the whole word must match.
    EXPECT_EQ(Say(".noexpx"), Lines{kPassedOn});
    EXPECT_EQ(Data().noExperience, 0);
}

TEST_F(ServerChatCommands, TheNameIsReadForAtMostItsSixteenBytes) {
    // Fills all kPlayerNameBytes bytes with no terminator, so the name must end at its field size.
    // Exactly 16 letters appear in each reply.
    std::memcpy(Data().name, "ABCDEFGHIJKLMNOP", kPlayerNameBytes);   // no NUL; the quest records follow
    EXPECT_EQ(Say(".deaths"), Lines{Reply("all", 1, "ABCDEFGHIJKLMNOP has died 114 times")});
    EXPECT_EQ(Say(".kills ubers"),
              Lines{Reply("all", 1, "\377c4ABCDEFGHIJKLMNOP\377c0: \377c1Uber Tristram Kills: 107")});
}

TEST_F(ServerChatCommands, HostileMessagesAreReadOnlyInsideTheirSize) {
    // Each message below ends at an unreadable page. A handler that scans for a NUL or a blank
    // beyond the size faults.
    const std::vector<uint8_t> help = ChatMessage(".help");
    // Sizes 0 to 3 hold no text; the bytes end at an unreadable page.
    for (size_t size = 0; size <= 3; ++size)
        EXPECT_EQ(SayGuarded(std::vector<uint8_t>(help.begin(), help.begin() + size)), Lines{kPassedOn}) << size;
    // A command without its NUL inside the size is no command.
    EXPECT_EQ(SayGuarded(std::vector<uint8_t>(help.begin(), help.end() - 1)), Lines{kPassedOn});
    // A header plus a lone NUL is an empty text, which is chat.
    EXPECT_EQ(SayGuarded({0x15, 1, 0, 0}), Lines{kPassedOn});

    // A header byte followed by 254 'x' is plain text. It is tried once with no NUL anywhere and
    // once with a NUL in the last byte, and neither may be read past its end.
    std::vector<uint8_t> noBlanks(255, 'x');
    noBlanks[0] = 0x15;
    EXPECT_EQ(SayGuarded(noBlanks), Lines{kPassedOn});
    noBlanks.back() = 0;
    EXPECT_EQ(SayGuarded(noBlanks), Lines{kPassedOn});

    // 5000 nines far exceed any integer width. The read must reject them without wrapping into 0
    // to 5 and without reaching the guard.
    const std::string digits(5000, '9');
    EXPECT_EQ(SayGuarded(ChatMessage(".set-home " + digits)),
              Lines{Reply("Alice", 1,
                          "Invalid act number selected. Please select from 0 to 5, like '.set-home 2' for Act 2.")});
    EXPECT_EQ(SayGuarded(ChatMessage(".set-home 1" + std::string(5000, '0'))),
              Lines{Reply("Alice", 1,
                          "Invalid act number selected. Please select from 0 to 5, like '.set-home 2' for Act 2.")});
    // A huge unknown kill argument still gives the list. Digits before ".help" make the line chat,
    // because a command must start the text.
    EXPECT_EQ(SayGuarded(ChatMessage(".kills " + digits)), Lines{Reply("Alice", 8, kKillList)});
    EXPECT_EQ(SayGuarded(ChatMessage(digits + " .help")), Lines{kPassedOn});
    // None of the oversized set-home lines changed the home act.
    EXPECT_EQ(Data().homeAct, 4);
}

TEST_F(ServerChatCommands, ASenderWithoutPlayerDataGetsNothingAndTheLineIsDropped) {
    // A monster, a player with typeData cleared and a null sender all lack player data.
    Unit* wolf = world().AddMonster(7);
    Unit* hollow = world().AddPlayer("Hollow");
    hollow->typeData = nullptr;
    const std::vector<uint8_t> message = ChatMessage(".kills all");
    for (Unit* sender : {static_cast<Unit*>(nullptr), wolf, hollow}) {
        world().ClearCalls();
        EXPECT_EQ(
            MrvnEdge_HandleChatCommand(world().game(), sender, message.data(), static_cast<uint32_t>(message.size())),
            0);
        EXPECT_TRUE(world().sent().empty());
        EXPECT_TRUE(host_->calls().empty());
    }
    // Even plain chat from such a sender is not handed to the host, and the result is 0.
    const std::vector<uint8_t> chat = ChatMessage("hello");
    EXPECT_EQ(MrvnEdge_HandleChatCommand(world().game(), wolf, chat.data(), static_cast<uint32_t>(chat.size())), 0);
    EXPECT_TRUE(host_->calls().empty());
}

// An allocation that fails part way either leaves the line to the host's chat
// (nothing said, nothing changed) or ends it as handled after what was said
// and changed so far: never both, never a crash.
TEST_F(ServerChatCommands, AFailedAllocationNeverBothRepliesAndPassesOn) {
    // Granting quest 15 lets ".set-home 3" succeed, so its full run changes the home act.
    grantedQuest_ = 15;
    Say("hello");   // the host handler's thunk binds on its first call, with allocations of its own
    for (const char* line : {".kills all", ".kills bosses", ".deaths", ".played", ".allstats", ".set-home 3",
                             ".set-home 0", ".noexp", ".help"}) {
        Data().homeAct = 4;
        Data().noExperience = 0;
        // An unlimited run first records the full replies and the resulting state to compare
        // against.
        const Lines full = Say(line);
        const uint8_t fullHome = Data().homeAct;
        const int32_t fullNoExperience = Data().noExperience;
        // Allows one more allocation on each pass until a run needs no refusal. The bound of 100
        // makes a command that never completes fail instead of looping.
        for (size_t allowed = 0;; ++allowed) {
            ASSERT_LT(allowed, 100u) << line;
            Data().homeAct = 4;
            Data().noExperience = 0;
            world().ClearCalls();
            const std::vector<uint8_t> message = ChatMessage(line);
            const auto size = static_cast<uint32_t>(message.size());
            int32_t result = -1;
            bool refused = false;
            {
                // Allocations beyond `allowed` fail while this scope is open, and refused()
                // reports whether any did.
                testing::FailingAllocations failing(allowed);
                result = MrvnEdge_HandleChatCommand(world().game(), alice_, message.data(), size);
                refused = failing.refused();
            }
            const Lines got = Outcome(message.data(), size, result);
            // A run with no refusal must match the unlimited run exactly, and it ends the search.
            if (!refused) {
                EXPECT_EQ(got, full) << line;
                break;
            }
            // A host call means the line fell back to chat, so nothing may have been sent and no
            // state may have changed.
            if (!host_->calls().empty()) {
                EXPECT_EQ(got, Lines{kPassedOn}) << line << " allowing " << allowed;
                EXPECT_EQ(Data().homeAct, 4) << line;
                EXPECT_EQ(Data().noExperience, 0) << line;
            } else {
                // Otherwise the line ended as handled: result 0, replies that are a leading part
                // of the full ones, and any state change already equal to the full run's.
                EXPECT_EQ(result, 0) << line;
                ASSERT_LE(got.size(), full.size()) << line;
                EXPECT_EQ(got, Lines(full.begin(), full.begin() + static_cast<ptrdiff_t>(got.size())))
                    << line << " allowing " << allowed;
                EXPECT_EQ(Data().homeAct, fullHome) << line;
                EXPECT_EQ(Data().noExperience, fullNoExperience) << line;
            }
        }
    }
}

TEST_F(ServerChatCommands, ALineThatIsNoCommandReachesTheHostWithoutAllocating) {
    // Chat and near misses (a bad set-home argument, a wrong case, extra words after .help) must
    // reach the host with no allocation on the way.
    for (const char* line : {"hello everyone", ".set-home 2a", ".KILLS all", ".help x"}) {
        const std::vector<uint8_t> message = ChatMessage(line);
        const auto size = static_cast<uint32_t>(message.size());
        MrvnEdge_HandleChatCommand(world().game(), alice_, message.data(), size);   // thunks bind on their first call
        world().ClearCalls();
        int32_t result = 0;
        {
            // Counts allocations made while the scope is open, which covers only the second call.
            testing::AllocationScope scope;
            result = MrvnEdge_HandleChatCommand(world().game(), alice_, message.data(), size);
            EXPECT_EQ(scope.count(), 0u) << line;
        }
        // Each line is handed on once and the host's result is returned unchanged.
        EXPECT_EQ(result, kHostResult) << line;
        EXPECT_EQ(host_->calls().size(), 1u) << line;
    }
}

TEST_F(ServerChatCommands, TheHostsMessageTableCallsTheHandlerAndPlainChatReachesTheHost) {
    // Expects exactly one patch record that writes the handler's address at this D2Game offset.
    // After loading the modules and applying the table, the 4 bytes read back there must equal
    // that address.
    const testing::FoundSites found =
        testing::ExpectRecordsAtSites({{reinterpret_cast<const void*>(&MrvnEdge_HandleChatCommand),
                                        {{kD2Game, 0xFA120, PatchKind::OwnFunctionPointer}}}});
    EXPECT_EQ(found.perModule.at(kD2Game), 1);
    ASSERT_EQ(LoadGameModules(), 1);
    ASSERT_EQ(ApplyPatchTable(), 1);
    uint32_t entry = 0;
    std::memcpy(&entry, testing::SiteAt(kD2Game, 0xFA120), 4);
    ASSERT_EQ(entry, ToWord(reinterpret_cast<const void*>(&MrvnEdge_HandleChatCommand)));

    testing::CallerPage page;
    for (const char* line : {"hello everyone", ".played"}) {
        world().ClearCalls();
        const std::vector<uint8_t> message = ChatMessage(line);
        const auto size = static_cast<uint32_t>(message.size());
        // Sentinel registers make any callee-saved register the handler clobbers visible after the
        // call.
        sim::Regs in = testing::kSentinelRegs;
        // The game and the sender go in ecx and edx. The message and size are the two stack values
        // the caller page pushes before calling through the table entry.
        in.ecx = ToWord(world().game());
        in.edx = ToWord(alice_);
        const sim::CallOutcome out = sim::CallWithRegisters(
            page.CallerThrough({ToWord(message.data()), size}, testing::SiteAt(kD2Game, 0xFA120)), in, {}, 4);
        EXPECT_EQ(out.regs.esi, 0u) << line << ": both values removed";
        // ebx, edi and ebp must come back unchanged, as a caller expects of them.
        EXPECT_EQ(out.regs.ebx, in.ebx) << line;
        EXPECT_EQ(out.regs.edi, in.edi) << line;
        EXPECT_EQ(out.regs.ebp, in.ebp) << line;
        const bool chat = std::string(line) == "hello everyone";
        // Plain chat returns the host's result through the table entry, while ".played" is
        // answered here and returns 0.
        EXPECT_EQ(out.regs.eax, chat ? static_cast<uint32_t>(kHostResult) : 0u) << line;
        EXPECT_EQ(Outcome(message.data(), size, static_cast<int32_t>(out.regs.eax)),
                  chat ? Lines{kPassedOn} : Lines{Reply("Alice", 7, "Time Played: 2h 2m 2s")})
            << line;
    }
}

}   // namespace
}   // namespace mrvn
