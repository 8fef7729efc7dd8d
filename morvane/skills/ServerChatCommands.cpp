// The server's chat commands: a character's counters, its played time, its
// home town and the no-experience switch, answered in the game chat. Every
// other line goes to the host's chat handler with the values it came with.
//
// A chat line is player input: the text is read only inside the message, and
// only when it ends with a NUL there; player text is never a format string.
// Replies are byte texts in the host's code page (the colour codes' ÿ is byte
// 0xFF). A line that is no command allocates nothing on its way to the host.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "morvane/binding/HookEdge.h"
#include "morvane/binding/HostCatalogue.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MessageHandlers.h"
#include "morvane/skills/RequestSender.h"

namespace mrvn {

namespace {

constexpr uint32_t kChatTextOffset = 3;
constexpr int32_t kDropped = 0;
constexpr int32_t kCommandAnswered = 0;

// The host's chat colour numbers, by what they mark here.
constexpr uint8_t kColourReport = 1;
constexpr uint8_t kColourSaved = 2;
constexpr uint8_t kColourCleared = 5;
constexpr uint8_t kColourInfo = 7;
constexpr uint8_t kColourKillTypes = 8;

// Colour codes inside a text: byte 0xFF (octal 377), 'c' and the digit.
constexpr std::string_view kNameColour = "\377c4";
constexpr std::string_view kAfterName = "\377c0: \377c1";

// The 32-bit monster kill count at +0x380 is its own field.
constexpr int kMonsterKills = -1;
static_assert(offsetof(PlayerData, killDeathCounters) + 2 * kDeaths == 926);
static_assert(offsetof(PlayerData, killDeathCounters) + 2 * kPlayerKills == 932);
static_assert(offsetof(PlayerData, monsterKills) == 896);

constexpr uint8_t kMaxHomeAct = 5;

// A kill type's result text: up to five labelled counters.
struct LabelledCounter {
    std::string_view label;
    int slot;
};
struct KillType {
    std::string_view word;
    std::array<LabelledCounter, 5> parts;
};

// clang-format off
constexpr KillType kKillTypes[] = {
    {"all",      {{{"Monster Kills: ", kMonsterKills}}}},
    {"dclone",   {{{"Solo Diablo Clone Kills: ", kSoloDcloneKills}, {", Tier 2: ", kDcloneTier2Kills}}}},
    {"rathma",   {{{"Solo Rathma Kills: ", kSoloRathmaKills}, {", Tier 2: ", kRathmaTier2Kills}}}},
    {"ubers",    {{{"Uber Tristram Kills: ", kUberTristramKills}}}},
    {"ancients", {{{"Uber Ancients Kills: ", kUberAncientsKills}}}},
    {"maps",     {{{"Map Boss Kills: ", kMapBossKills}}}},
    {"dungeons", {{{"Dungeon Boss Kills: ", kDungeonBossKills}}}},
    // The two colons are the text as the players know it.
    {"bosses",   {{{"Act Boss Kills: Andariel: ", kAndarielKills}, {", Duriel: ", kDurielKills},
                   {", Mephisto: ", kMephistoKills}, {", Diablo: ", kDiabloKills}, {", Baal: ", kBaalKills}}}},
    {"players",  {{{"Player Kills: ", kPlayerKills}}}},
};

constexpr const char* kHelpLines[] = {
    ".kills <kill_type>: Display the number of monster kills achieved by this character",
    ".deaths: Display the number of deaths on this character",
    ".played: Display the time played on this character",
    ".allstats: Displays the time played, deaths, and all kill type stats on this character",
    ".set-home [0..5]: Sets the selected act number as starting town on load. '.set-home 0' clears this.",
    ".noexp: Toggle no experience gain",
    ".savepath: Shows the save path to your character files",
    ".savehotkeys: Saves your current character's hotkeys to default_mrvn.key",
    ".loadhotkeys: Loads hotkeys from default_mrvn.key",
};
// clang-format on

constexpr const char* kKillTypeList =
    "Choose the type of kill: .kills all, dclone, rathma, ubers, ancients, maps, dungeons, bosses, players";

// A chat line split as the commands read it: the command word up to the first
// blank, the argument up to the next one (empty when there is none).
struct ChatLine {
    std::string_view text;
    std::string_view word;
    std::string_view argument;
};

// False when the message holds no text that ends with a NUL inside it.
bool ReadChatLine(const uint8_t* message, uint32_t size, ChatLine* line) {
    if (message == nullptr || size <= kChatTextOffset) return false;
    const char* text = reinterpret_cast<const char*>(message + kChatTextOffset);
    const void* end = std::memchr(text, 0, size - kChatTextOffset);
    if (end == nullptr) return false;
    line->text = std::string_view(text, static_cast<size_t>(static_cast<const char*>(end) - text));
    const size_t blank = line->text.find(' ');
    line->word = line->text.substr(0, blank);
    if (blank == std::string_view::npos) {
        line->argument = {};
    } else {
        const std::string_view rest = line->text.substr(blank + 1);
        line->argument = rest.substr(0, rest.find(' '));
    }
    return true;
}

// The digits as a number, saturated so that no length of digits wraps back
// into a small value; false when the text is empty or holds anything else.
bool ReadActNumber(std::string_view digits, uint32_t* value) {
    if (digits.empty()) return false;
    uint32_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        const uint32_t digit = static_cast<uint32_t>(c - '0');
        n = n > (UINT32_MAX - digit) / 10 ? UINT32_MAX : n * 10 + digit;
    }
    *value = n;
    return true;
}

void AppendNumber(std::string& text, uint32_t value) {
    char digits[10];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    text.append(digits, result.ptr);
}

uint32_t CounterValue(const PlayerData& data, int slot) {
    return slot == kMonsterKills ? data.monsterKills : data.killDeathCounters[slot];
}

void AppendKillType(std::string& text, const PlayerData& data, const KillType& type) {
    for (const LabelledCounter& part : type.parts) {
        if (part.label.empty()) break;
        text += part.label;
        AppendNumber(text, CounterValue(data, part.slot));
    }
}

const KillType* FindKillType(std::string_view word) {
    for (const KillType& type : kKillTypes)
        if (type.word == word) return &type;
    return nullptr;
}

// The sender of one command line. `acted` is set once a reply went out or a
// switch changed, so that a failure after it does not pass the line on as chat.
struct Command {
    GameInstance* game;
    Unit* player;
    PlayerData& data;
    std::string_view name;
    bool acted = false;

    void ToPlayer(const std::string& text, uint8_t colour) {
        acted = true;
        SendChatMessageToPlayer(text.c_str(), player, colour);
    }
    void ToPlayer(const char* text, uint8_t colour) {
        acted = true;
        SendChatMessageToPlayer(text, player, colour);
    }
    void ToEveryone(const std::string& text, uint8_t colour) {
        acted = true;
        BroadcastChatMessage(game, text.c_str(), colour);
    }
};

std::string PlayedText(uint32_t seconds) {
    std::string text = "Time Played: ";
    const uint32_t hours = seconds / 3600;
    const uint32_t minutes = seconds % 3600 / 60;
    if (hours > 0) {
        AppendNumber(text, hours);
        text += "h ";
    }
    if (minutes > 0) {
        AppendNumber(text, minutes);
        text += "m ";
    }
    AppendNumber(text, seconds % 60);
    text += "s";
    return text;
}

void AnswerKills(Command& c, std::string_view argument) {
    const KillType* type = FindKillType(argument);
    if (type == nullptr) {
        c.ToPlayer(kKillTypeList, kColourKillTypes);
        return;
    }
    std::string text(kNameColour);
    text += c.name;
    text += kAfterName;
    AppendKillType(text, c.data, *type);
    c.ToEveryone(text, kColourReport);
}

void AnswerDeaths(Command& c) {
    std::string text = MakeHasDiedText(c.name);
    AppendNumber(text, c.data.killDeathCounters[kDeaths]);
    text += " times";
    c.ToEveryone(text, kColourReport);
}

void AnswerAllStats(Command& c) {
    std::string heading = "All character stats for ";
    heading += kNameColour;
    heading += c.name;
    c.ToPlayer(heading, kColourInfo);
    c.ToPlayer(PlayedText(c.data.playedSeconds), kColourInfo);
    std::string deaths = "Deaths: ";
    AppendNumber(deaths, c.data.killDeathCounters[kDeaths]);
    c.ToPlayer(deaths, kColourReport);
    for (const KillType& type : kKillTypes) {
        std::string text;
        AppendKillType(text, c.data, type);
        c.ToPlayer(text, kColourReport);
    }
}

// False when the argument is no act number: the line is then ordinary chat.
bool AnswerSetHome(Command& c, std::string_view argument) {
    uint32_t act = 0;
    if (!ReadActNumber(argument, &act)) return false;
    if (act == 0) {
        c.acted = true;
        c.data.homeAct = 0;
        c.ToPlayer("Cleared home town.", kColourCleared);
    } else if (act > kMaxHomeAct) {
        c.ToPlayer("Invalid act number selected. Please select from 0 to 5, like '.set-home 2' for Act 2.",
                   kColourReport);
    } else if (!IsQuestStateSet(c.game, c.player, static_cast<int32_t>(act) - 1)) {
        c.ToPlayer("You don't have access to this act yet.", kColourReport);
    } else {
        std::string text = "Saved act ";
        text += argument;
        text += " as home town.";
        c.acted = true;
        c.data.homeAct = static_cast<uint8_t>(act);
        c.ToPlayer(text, kColourSaved);
    }
    return true;
}

void AnswerNoExperience(Command& c) {
    const int32_t now = c.data.noExperience != 0 ? 0 : 1;
    c.acted = true;
    c.data.noExperience = now;
    if (now != 0)
        c.ToPlayer("Your character no longer gains experience. Type '.noexp' again to re-enable experience gain.",
                   kColourReport);
    else
        c.ToPlayer("Your character gains experience again.", kColourSaved);
}

// True when the line was a command and has been answered.
bool Answer(Command& c, const ChatLine& line) {
    if (line.word == ".kills") {
        AnswerKills(c, line.argument);
    } else if (line.word == ".deaths") {
        AnswerDeaths(c);
    } else if (line.word == ".played") {
        c.ToPlayer(PlayedText(c.data.playedSeconds), kColourInfo);
    } else if (line.word == ".allstats") {
        AnswerAllStats(c);
    } else if (line.word == ".set-home") {
        return AnswerSetHome(c, line.argument);
    } else if (line.word == ".noexp") {
        AnswerNoExperience(c);
    } else if (line.text == ".help") {
        for (const char* help : kHelpLines) c.ToPlayer(help, kColourInfo);
    } else {
        return false;
    }
    return true;
}

}   // namespace

int32_t MRVN_FASTCALL HandleChatCommand(GameInstance* game, Unit* player, const uint8_t* message, uint32_t size) {
    // A command reads and changes only the sender's own player data, and only
    // for a player of the game the line came in.
    if (!IsPlayerOfGame(game, player)) {
        LogRefusedRequest("HandleChatCommand", player, "sender is not a player of the game");
        return kDropped;
    }
    PlayerData* data = PlayerDataOf(player);
    ChatLine line;
    if (!ReadChatLine(message, size, &line)) return D2GAME_HandleChatPacket(game, player, message, size);
    Command command{game, player, *data, std::string_view(data->name, strnlen(data->name, kPlayerNameBytes))};
    // A command that failed after it acted is handled; one that failed before
    // goes to the host's chat handler like any other line.
    bool answered = false;
    const bool ran = edge::GuardedStep("HandleChatCommand: the command", [&] { answered = Answer(command, line); });
    if (answered || (!ran && command.acted)) return kCommandAnswered;
    return D2GAME_HandleChatPacket(game, player, message, size);
}

}   // namespace mrvn
