// Constant-time lookup of a prefix, derived at compile time from the grids.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "classify/caption_code.h"
#include "classify/prefix_tables.h"

namespace numvora::classify {

// The four ranges, by their second digit d2.
enum class Range : std::uint8_t { r090, r080, r070, r020 };

namespace detail {

// An entry of byPrefix is a Code, or kByD7 | n for a cell that depends on d7
// and is answered by byD7[n].
inline constexpr std::uint8_t kByD7 = 0x80;
// The 070 and 020 ranges share these rows. The present tables use eleven: a to j, and one for
// 020-492. The row number has only the seven bits below kByD7.
inline constexpr std::size_t kMaxD7Rows = 16;

// The first index of byPrefix is the Range, the second d4d5d6 read as a number: 090-123 is at
// [0][123]. As kByD7 is 0x80, a Code must stay below that value to be told from a row reference.
struct PrefixLookup {
    std::array<std::array<std::uint8_t, 1000>, 4> byPrefix{};
    std::array<std::array<Code, 10>, kMaxD7Rows> byD7{};
    std::size_t d7RowCount = 0;
};

// A throw reached in constant evaluation stops the build. With d4s {1, 3, 5}, row 17 must have d4
// = 3 and d5 = 7.
template <typename Rows, std::size_t N>
consteval void requireGridOrder(const Rows& rows, const int (&d4s)[N]) {
    // Rows run d5 = 0 to 9 for each listed d4 in turn, and nothing else.
    if (rows.size() != N * 10) throw "grid has the wrong number of rows";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].d4 != d4s[i / 10] || rows[i].d5 != static_cast<int>(i % 10)) {
            throw "grid rows out of order";
        }
    }
}

// Returns the flagged number of an equal row if one is stored, so that cells with the same ten
// answers share a row.
consteval std::uint8_t addD7Row(PrefixLookup& lookup, const std::array<Code, 10>& byD7) {
    for (std::size_t n = 0; n < lookup.d7RowCount; ++n) {
        if (lookup.byD7[n] == byD7) return static_cast<std::uint8_t>(kByD7 | n);
    }
    if (lookup.d7RowCount == kMaxD7Rows) throw "too many d7-dependent cells";
    lookup.byD7[lookup.d7RowCount] = byD7;
    return static_cast<std::uint8_t>(kByD7 | lookup.d7RowCount++);
}

consteval std::uint8_t direct(Code code) { return static_cast<std::uint8_t>(code); }

consteval PrefixLookup buildLookup() {
    PrefixLookup lookup;
    // Prefixes that no grid lists, such as 090-0xx, keep this NA; without the fill they would read
    // as the Code of value 0.
    for (auto& range : lookup.byPrefix) range.fill(direct(Code::NA));

    constexpr int d4s090[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    requireGridOrder(tables::k090, d4s090);
    for (const auto& row : tables::k090) {
        for (int d6 = 0; d6 < 10; ++d6) {
            lookup.byPrefix[0][row.d4 * 100 + row.d5 * 10 + d6] = direct(row.byD6[d6]);
        }
    }

    constexpr int d4s080[] = {1, 3, 5};
    requireGridOrder(tables::k080, d4s080);
    for (const auto& row : tables::k080) {
        for (int d6 = 0; d6 < 10; ++d6) {
            lookup.byPrefix[1][row.d4 * 100 + row.d5 * 10 + d6] = direct(row.byD6[d6]);
        }
    }

    constexpr int d4s070[] = {5, 6};
    requireGridOrder(tables::k070, d4s070);
    for (std::size_t n = 0; n < tables::k070ByD7.size(); ++n) {
        // A cell reaches its row by using the letter as an index, so each row must stand at its
        // letter's position.
        if (tables::k070ByD7[n].cell != static_cast<tables::D7Row>(n)) throw "d7 rows out of order";
    }
    for (const auto& row : tables::k070) {
        for (int d6 = 0; d6 < 10; ++d6) {
            const tables::Cell cell = row.byD6[d6];
            std::uint8_t entry = direct(cell.code);
            if (cell.byD7) {
                const auto& d7Row = tables::k070ByD7[static_cast<std::size_t>(cell.d7Row)];
                // Catches a wrong letter in the grid: b written at 070-501 would reach the row for
                // 504 and stop the build.
                if (d7Row.d4 != row.d4 || d7Row.d5 != row.d5 || d7Row.d6 != d6) {
                    throw "d7 row names another cell";
                }
                entry = addD7Row(lookup, d7Row.byD7);
            }
            lookup.byPrefix[2][row.d4 * 100 + row.d5 * 10 + d6] = entry;
        }
    }

    for (int prefix = 0; prefix < 1000; ++prefix) {
        std::array<Code, 10> byD7{};
        byD7.fill(Code::NA);
        const int d4 = prefix / 100, d5 = prefix / 10 % 10, d6 = prefix % 10;
        for (int d7 = 0; d7 < 10; ++d7) {
            for (const auto& row : tables::k020) {
                if (row.d4 == d4 && row.d5 == d5 && row.d6From <= d6 && d6 <= row.d6To && row.d7From <= d7 &&
                    d7 <= row.d7To) {
                    byD7[d7] = row.code;
                    break;
                }
            }
        }
        bool sameForEveryD7 = true;
        for (const Code code : byD7) sameForEveryD7 = sameForEveryD7 && code == byD7[0];
        // 020-499 gives BOKN for every d7 and is stored directly; 020-492 gives it for 8 and 9
        // only and needs a row.
        lookup.byPrefix[3][prefix] = sameForEveryD7 ? direct(byD7[0]) : addD7Row(lookup, byD7);
    }
    return lookup;
}

inline constexpr PrefixLookup kPrefixLookup = buildLookup();

}  // namespace detail

// The answer for digits d4 to d7 (each 0 to 9) of a number in the given range.
constexpr Code lookupPrefix(Range range, int d4, int d5, int d6, int d7) {
    // The digits are not checked here: d5 = 10 would silently read a cell of the next d4.
    const std::uint8_t entry =
        detail::kPrefixLookup.byPrefix[static_cast<std::size_t>(range)][d4 * 100 + d5 * 10 + d6];
    // For 070-5017, entry 501 is 0x80, which leads to byD7[0][7], PTHK.
    if (entry & detail::kByD7) return detail::kPrefixLookup.byD7[entry & ~detail::kByD7][d7];
    return static_cast<Code>(entry);
}

}  // namespace numvora::classify
