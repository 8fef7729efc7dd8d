// Host tables filled with a sentinel byte and made read-only, for the tests of
// the installers that write into them: what an installer changed, word by
// word, against what it should have changed.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "simhost/SimHost.h"

namespace mrvn::testing {

inline constexpr uint8_t kSentinelByte = 0xA5;
inline constexpr uint32_t kSentinelWord = 0xA5A5A5A5;

struct TableArea {
    std::string name;
    uintptr_t address;
    size_t bytes;   // a multiple of 4
};

struct ChangedWord {
    uintptr_t address;
    uint32_t value;
    bool operator==(const ChangedWord&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ChangedWord& w) {
    return out << std::hex << "{0x" << w.address << ", 0x" << w.value << "}" << std::dec;
}

// Bytes an installer is expected to write.
struct ExpectedWrite {
    uintptr_t address;
    std::vector<uint8_t> bytes;
};

inline ExpectedWrite ExpectedWord(uintptr_t address, uint32_t value) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return {address, bytes};
}

class SentinelTables {
public:
    explicit SentinelTables(std::vector<TableArea> areas) : areas_(std::move(areas)) {}

    // Every area holds the sentinel and is read-only.
    void Fill() const {
        for (const TableArea& area : areas_) {
            void* at = reinterpret_cast<void*>(area.address);
            sim::SetPageProtection(at, area.bytes, plat::kPageReadWrite);
            std::memset(at, kSentinelByte, area.bytes);
            sim::SetPageProtection(at, area.bytes, plat::kPageReadOnly);
        }
    }

    // Every word of the areas that no longer holds the sentinel, by address.
    std::vector<ChangedWord> Changed() const {
        std::map<uintptr_t, uint32_t> words;
        for (const TableArea& area : areas_)
            for (size_t i = 0; i < area.bytes; i += 4) {
                uint32_t value = 0;
                std::memcpy(&value, reinterpret_cast<const void*>(area.address + i), 4);
                if (value != kSentinelWord) words[area.address + i] = value;
            }
        return List(words);
    }

    // What Changed() gives after exactly these writes on the filled areas.
    // A write outside every area fails the test that asked for it.
    std::vector<ChangedWord> ChangedBy(const std::vector<ExpectedWrite>& writes) const {
        std::map<uintptr_t, uint32_t> words;
        for (const ExpectedWrite& write : writes)
            for (size_t i = 0; i < write.bytes.size(); ++i) {
                const uintptr_t at = write.address + i;
                if (!Covers(at)) {
                    ADD_FAILURE() << std::hex << "0x" << at << " is outside the filled tables";
                    continue;
                }
                const uintptr_t word = at & ~uintptr_t{3};
                auto [it, added] = words.try_emplace(word, kSentinelWord);
                uint8_t bytes[4];
                std::memcpy(bytes, &it->second, 4);
                bytes[at - word] = write.bytes[i];
                std::memcpy(&it->second, bytes, 4);
            }
        std::erase_if(words, [](const auto& w) { return w.second == kSentinelWord; });
        return List(words);
    }

private:
    bool Covers(uintptr_t at) const {
        for (const TableArea& area : areas_)
            if (at >= area.address && at < area.address + area.bytes) return true;
        return false;
    }
    static std::vector<ChangedWord> List(const std::map<uintptr_t, uint32_t>& words) {
        std::vector<ChangedWord> out;
        for (auto [address, value] : words) out.push_back({address, value});
        return out;
    }

    std::vector<TableArea> areas_;
};

}   // namespace mrvn::testing
