// The chat commands on arbitrary lines, both sides. The first byte chooses
// the side; the rest is, on the server, the whole chat message (id, two
// bytes, the text) with its size as the host hands it over, and on the
// client the typed text in the host's record.
//
// Server: a line is either answered (result 0, the host's chat handler not
// called, at least one reply sent) or passed on (the host's handler called
// once with the same four values, its result returned, nothing sent); the
// message is read only inside its size, and the home act stays 0 to 5.
// Client: a line is answered exactly when its first word is one of the
// client's commands, else it goes to the host's submit routine once with the
// same record and its result is passed back.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/FuzzWorld.h"
#include "morvane/client/ClientChatCommands.h"
#include "morvane/client/KeyBindings.h"
#include "morvane/shared/GameHelpers.h"
#include "morvane/skills/MessageHandlers.h"
#include "tests/morvane/support/SimClient.h"

namespace {

using mrvn::fuzz::Fail;
using mrvn::testing::ToWord;
constexpr const char* kReader = "chat command";
constexpr int32_t kHostChatResult = 0x2A;
constexpr uint32_t kHostSubmitResult = 0x5B;

mrvn::testing::World* gWorld = nullptr;
mrvn::Unit* gAlice = nullptr;
mrvn::testing::StandIn* gHostChat = nullptr;
mrvn::testing::StandIn* gHostSubmit = nullptr;

void Server(const uint8_t* data, size_t size) {
    // An allocation of exactly the message's size: a read past it is a finding.
    const std::vector<uint8_t> message(data, data + size);
    const auto messageSize = static_cast<uint32_t>(size);
    mrvn::PlayerData* player = mrvn::PlayerDataOf(gAlice);
    player->homeAct = 4;
    player->noExperience = 0;

    const int32_t result = mrvn::HandleChatCommand(gWorld->game(), gAlice, message.data(), messageSize);

    const auto& host = gHostChat->calls();
    if (host.size() == 1) {
        const std::vector<uint32_t> same = {ToWord(gWorld->game()), ToWord(gAlice), ToWord(message.data()),
                                            messageSize};
        if (host[0] != same) Fail(kReader, "a line passed on with other values");
        if (result != kHostChatResult) Fail(kReader, "the host's result of a line passed on is not returned");
        if (!gWorld->sent().empty()) Fail(kReader, "a line passed on was also answered");
    } else if (host.empty()) {
        if (result != 0) Fail(kReader, "an answered line does not return 0");
        if (gWorld->sent().empty()) Fail(kReader, "a line was neither answered nor passed on");
    } else {
        Fail(kReader, "a line was passed on more than once");
    }
    if (player->homeAct > 5) Fail(kReader, "the home act is out of range");
}

void Client(const uint8_t* data, size_t size) {
    std::vector<uint8_t> record(mrvn::kChatRecordTextOffset, 0);
    record.insert(record.end(), data, data + size);
    record.push_back(0);
    const char* text = reinterpret_cast<const char*>(record.data() + mrvn::kChatRecordTextOffset);
    const std::string_view word(text, std::strcspn(text, " "));
    const bool command = word == ".savepath" || word == ".savehotkeys" || word == ".loadhotkeys";

    const uint32_t result = HandleClientChatCommand(record.data());

    const auto& host = gHostSubmit->calls();
    if (command && (result != 0 || !host.empty())) Fail(kReader, "a client command was not answered");
    if (!command &&
        (result != kHostSubmitResult || host.size() != 1 || host[0] != std::vector<uint32_t>{ToWord(record.data())}))
        Fail(kReader, "a line that is no command did not reach the host's submit routine");
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gWorld = &mrvn::fuzz::MakeWorld(kReader);
    mrvn::fuzz::StandKeyFileFolders(*gWorld);
    mrvn::AllocateKeyBindingTables();
    gAlice = gWorld->AddPlayer("Alice");
    gWorld->AddPlayer("Bob");
    gWorld->client();
    // Act 2 and 3 open to the player, 4 and 5 not.
    static void* quests = gWorld->Allocate(0x60);
    mrvn::PlayerDataOf(gAlice)->questRecords[0] = quests;
    MRVN_STAND_IN(*gWorld, D2COMMON_GetQuestFlag, [](void* record, int32_t quest, int32_t flag) {
        return record == quests && quest < 16 && flag == 0 ? 1 : 0;
    });
    gHostChat =
        &MRVN_STAND_IN(*gWorld, D2GAME_HandleChatPacket,
                       [](mrvn::GameInstance*, mrvn::Unit*, const uint8_t*, uint32_t) { return kHostChatResult; });
    MRVN_STAND_IN(*gWorld, STORM_RegLoadString,
                  [](const char*, const char*, uint32_t, char* buffer, uint32_t size) -> int32_t {
                      std::snprintf(buffer, size, "%s", "C:\\Saves");
                      return 1;
                  });
    gHostSubmit =
        &MRVN_STAND_IN_BRIDGED(*gWorld, D2CLIENT_SubmitChatMessage, [](const uint8_t*) { return kHostSubmitResult; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    gWorld->ClearCalls();
    gWorld->client().Clear();
    if (data[0] % 2 == 0)
        Server(data + 1, size - 1);
    else
        Client(data + 1, size - 1);
    return 0;
}
