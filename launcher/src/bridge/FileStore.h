#pragma once
// Storing an update's files all or nothing, and putting back a store that
// was cut short (the launcher killed between two replaces, the session
// ended).
//
// While a store runs, the old file of each target stays under a name made of
// the target's own (".mrvn-kept.<name>.part"), and a target that was not
// there is marked as missing (".mrvn-none.<name>.part"); once every target is
// replaced the store is marked whole (".mrvn-stored.part") before those go.
// So the next start needs no other record: without the mark it puts every
// kept file back and removes every file that was missing, and the install is
// the old one whole; with it the new one is whole and only the marks go.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mrvn::launcher {

// One file of an update's store: the downloaded body that takes the place of
// the target (a file directly in the program's folder).
struct Replacement {
    std::filesystem::path target, body;
};

// The names a store leaves beside the target `name` in `folder`.
std::filesystem::path KeptName(const std::filesystem::path& folder, const std::string& name);
std::filesystem::path MissingName(const std::filesystem::path& folder, const std::string& name);
std::filesystem::path StoredMarkName(const std::filesystem::path& folder);

// The steps after which a store may be cut short; the tests stop it there.
enum class StoreStep { Kept, Replaced, Whole };
using StoreProbe = std::function<void(StoreStep step, std::size_t index)>;

// What StoreAll returns when an earlier store's kept files are still there.
inline constexpr int kEarlierStoreLeft = -1;

// Puts each body in the place of its target, in order. When one cannot be
// replaced, those before it get their old files back (or go, when there was
// none) and every body goes. A kept file that cannot be put back stays under
// its name for the next start, and while anything of an earlier store is
// left for one of the `names` a store may replace, no store begins
// (kEarlierStoreLeft). Returns the system's error number of the failure, 0
// when every target was replaced. Stores run one at a time.
int StoreAll(const std::vector<Replacement>& plan, const std::vector<std::string>& names, const StoreProbe& probe = {});

// Whether anything of an earlier store is still in `folder` for one of the
// `names` a store may replace (its kept files must be put back first).
bool StoreLeftovers(const std::filesystem::path& folder, const std::vector<std::string>& names);

// At start, before anything reads a file: finishes what a store cut short
// left for the `names` a store may replace. Returns false when something
// could not be put back (it stays, and is tried again at the next start).
bool PutBackInterruptedStore(const std::filesystem::path& folder, const std::vector<std::string>& names);

}   // namespace mrvn::launcher
