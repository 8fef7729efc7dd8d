// The simulated host's journal of file steps: a file's new contents reach the
// disk (a flush) before they replace the old file.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "simhost/SimHost.h"

namespace mrvn::testing {

// Since the journal held `mark` lines: a file was flushed, a file was
// replaced, and the first flush came before the first replace. The failure
// names those journal lines.
inline ::testing::AssertionResult FlushedBeforeReplaced(size_t mark) {
    const std::vector<std::string>& all = sim::Journal();
    const std::vector<std::string> journal(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())),
                                           all.end());
    const auto flush = std::find(journal.begin(), journal.end(), "FlushFile");
    const auto replace = std::find_if(journal.begin(), journal.end(),
                                      [](const std::string& line) { return line.rfind("ReplaceFile", 0) == 0; });
    if (flush != journal.end() && replace != journal.end() && flush < replace) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "no flush before the first replace in the journal:";
    for (const std::string& line : journal) failure << "\n  " << line;
    return failure;
}

}   // namespace mrvn::testing
