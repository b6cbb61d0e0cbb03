// The four prefix tables, one grid row per (d4, d5) as they are published:
// 090-d4d5d6d7-XXXX, 080-..., 070-..., 020-....  A reader can hold each grid
// beside its source and compare cell by cell; the lookup is derived from
// these rows at compile time (prefix_lookup.h).
#pragma once

#include <array>
#include <cstdint>

#include "classify/caption_code.h"

namespace numvora::classify::tables {

using enum Code;

// A cell of the 070 grid that depends on d7 names one of the rows (a) to (j).
enum class D7Row : std::uint8_t { a, b, c, d, e, f, g, h, i, j };
using enum D7Row;

// One cell of the 070 grid: either a finished answer or the name of a row that holds ten answers,
// one for each d7. The type of the enumerator written in the grid picks the constructor, so codes
// and row letters can stand side by side in one row. Both enumerations are opened in this
// namespace, and the code J and the row j differ by case alone.
struct Cell {
    // Takes a bare code such as ATKY and leaves byD7 false. It has to stay implicit: the grid rows
    // initialise their cells by conversion, and an explicit constructor would stop them from
    // compiling.
    constexpr Cell(Code c) : code(c) {}  // NOLINT(google-explicit-constructor): grids list bare codes
    // Takes a row letter. NA is only a filler here: buildLookup first turns it into an entry, then
    // sees byD7 and replaces that entry with the reference to the d7 row, so this NA is never the
    // answer for the cell.
    constexpr Cell(D7Row r) : code(NA), byD7(true), d7Row(r) {}  // NOLINT(google-explicit-constructor)
    // The answer for every d7, but only while byD7 is false.
    Code code;
    // Tells which of the other two members counts; read it before either of them.
    bool byD7 = false;
    // The default a is a real row and no mark for "none", so a cell made from a code also carries
    // it. Only byD7 tells the two cases apart.
    D7Row d7Row = a;
};

// Ten answers for one pair (d4, d5), used by the 090 and 080 grids. The row {1, 2, ...} of k090
// covers 090-120 to 090-129, and its third value, TKNS, answers 090-122 whatever d7 is. The digits
// in the row decide where its answers land in the lookup, while requireGridOrder makes sure that
// they agree with the row's position.
struct GridRow {
    // One byte is enough for a digit, and the index sum in buildLookup does not overflow it: the
    // operands are promoted to int first, so d4 = 9 gives 900.
    std::int8_t d4;
    // Runs from 0 to 9 under each d4. A row left out at the end of a grid would be filled with
    // zeros and fail the order check, because 0, 0 is not the pair expected there.
    std::int8_t d5;
    // The position is d6. Write all ten values, NA included: a shorter list still compiles, and
    // the places left over get the Code of value 0, with no check to report it. An eleventh value
    // does not compile.
    std::array<Code, 10> byD6;
};

// The same layout as GridRow, with cells in place of codes, because some 070 answers need a fourth
// digit. In the row {5, 0, ...} the first cell, ATKY, answers 070-500 for every d7, while the
// second, a, sends 070-501 on to the first row of k070ByD7.
struct GridRow070 {
    // Only 5 and 6 occur, in that order. A further d4 needs its ten rows here, a larger array and
    // an entry in d4s070 of buildLookup.
    std::int8_t d4;
    // Compared with the d5 of the d7 row that a lettered cell names, as d4 is.
    std::int8_t d5;
    // The position is d6, and buildLookup compares it with the d6 of the named row. Unlike a list
    // of codes, a list with fewer than ten cells does not compile, since Cell has no default
    // constructor.
    std::array<Cell, 10> byD6;
};

// The ten answers of one lettered cell. The row repeats the digits of the cell it belongs to,
// which lets buildLookup compare both sides and stop the build when they disagree. One letter can
// therefore serve a single cell; two cells with equal answers still need two letters, and addD7Row
// then stores their answers once.
struct D7GridRow {
    // Must equal the row's index in k070ByD7, a at 0 to j at 9.
    D7Row cell;
    // Serve the comparison only; the place of the answers in the lookup comes from the grid row
    // that names the letter.
    std::int8_t d4, d5, d6;
    // The position is d7. In row c, 070-5053 gives PCGK, 070-5054 gives NA and 070-5056 gives
    // PTHK, so NA can stand between two assigned values.
    std::array<Code, 10> byD7;
};

// clang-format off

// 090: d4 = 0 is NA throughout; d4 = 1 to 9 below.
inline constexpr std::array<GridRow, 90> k090{{
//  d4 d5  d6 = 0 to 9
    {1, 0, {DSKK, DCGK, DKNS, DCHO, DCHO, DCHO, DTHK, DKNS, DKYS, DTKI}},
    {1, 1, {K, DCHO, DCHO, KKNS, KKNS, KKNS, KKYS, KSKK, KCGK, KKYS}},
    {1, 2, {TTKY, TTKY, TKNS, TTKI, TKNS, TTKY, TTKY, TTKI, TTKI, TTKI}},
    {1, 3, {JDHKD, JDHKR, JDSKK, JDCGK, JDKYS, JDCGK, JDKYS, JDTKI, JDHKD, JDHKR}},
    {1, 4, {DCHO, DTKI, DCHO, DCHO, DKNS, DCHO, DCHO, DTKI, DKNS, DTHK}},
    {1, 5, {DCHO, DKYS, DHKD, DCHO, DCHO, DCHO, DTKI, DSKK, DKNS, DKNS}},
    {1, 6, {DCHO, DCHO, DTKI, DHKR, DHKD, DCHO, DCHO, DKNS, DCGK, DCHO}},
    {1, 7, {JJTKY, JJKNS, JTKI, JJTKY, JTKI, JTKI, JJTKY, JJTKY, JTKI, JJTKY}},
    {1, 8, {K, K, K, K, K, K, K, DKYS, DCHO, DKNS}},
    {1, 9, {KKNS, KKNS, KKYS, KTHK, KOKN, KKNS, KKNS, KKYS, DTKI, DCHO}},
    {2, 0, {KCGK, KKNS, KTHK, KHKR, KKNS, KHKD, KKNS, KHKD, KKYS, KHKR}},
    {2, 1, {DKNS, DKNS, DHKR, DTKI, DCHO, DCHO, DCHO, DCHO, DTKI, DKNS}},
    {2, 2, {DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DTKI, DTHK, DKNS, DCGK}},
    {2, 3, {DCHO, DCHO, DCHO, DCHO, DTKI, DKNS, DTHK, DHKR, DKNS, DKYS}},
    {2, 4, {DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO}},
    {2, 5, {DKYS, DKYS, DCHO, DCHO, DCHO, DCHO, DCHO, DTKI, DKYS, DKNS}},
    {2, 6, {DTHK, DTKI, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DTKI, DHKD}},
    {2, 7, {DKNS, DKYS, DCHO, DCHO, DCHO, DCHO, DCHO, DTKI, DSKK, DTHK}},
    {2, 8, {JJSKK2, JJHKD2, JJSKK2, JJHKR2, JJTHK, JJKYS2, JJCGK2, JJHKD2, JJTHK, JJSKK2}},
    {2, 9, {TTKY, TTKY, JTKI, K, K, JJTHK, JJKYS2, JJTHK2, JJTHK2, JJTHK2}},
    {3, 0, {DCHO, DKYS, DCHO, DKNS, DCHO, DKNS, DCHO, DKYS, DCHO, DCHO}},
    {3, 1, {DCHO, DHKD, DTHK, DCHO, DCHO, DTKI, DKNS, DCGK, DSKK, DKYS}},
    {3, 2, {DCHO, DCHO, DCHO, DCHO, DCHO, DTKI, DKNS, DKNS, DKNS, DHKR}},
    {3, 3, {DTKI, DCHO, DKYS, DCHO, DCHO, DKNS, DTHK, DCGK, DTKI, DHKD}},
    {3, 4, {DCHO, JW2, JJTKI2, K, K, K, DSKK, DCHO, DTKI, DKNS}},
    {3, 5, {K, K, K, K, K, K, K, K, K, K}},
    {3, 6, {KKYS2, KKNS, KKNS, KCGK, KTHK, KKNS, KKYS2, KKNS, K, K}},
    {3, 7, {KKNS, KKNS, KKNS, KKYS, KCGK, KTHK, KHKR, KHKD, KSKK, KOKN}},
    {3, 8, {TTKY, TTKY, TKNS3, TTKI, TKNS3, TTKI, TKNS3, TKNS3, KHKR, KHKD}},
    {3, 9, {JJTKY2, JJTKY2, JJKNS2, JTKI, JJKNS2, JTKI, JJTKY2, JJKNS2, KTHK, KKNS}},
    {4, 0, {DCHO, DCHO, DCHO, DKNS, DTHK, DCHO, DCHO, DCHO, DTKI, DCHO}},
    {4, 1, {JJCGK2, DTKI, DCHO, DCHO, DCGK, K, K, K, K, K}},
    {4, 2, {K, K, K, K, K, K, JTKI, JJKNS2, JJKNS2, JJKNS2}},
    {4, 3, {DKNS, DTHK, DHKR, DSKK, DKYS, DKYS, DCHO, DCHO, DCHO, DCHO}},
    {4, 4, {TTKI, TTKY, K, K, K, K, K, KOKN, KKYS, KKNS}},
    {4, 5, {DSKK, DKYS, DCHO, DCHO, DCHO, DTHK, DKNS, DCGK, DKYS, DCHO}},
    {4, 6, {DCHO, DCHO, DCHO, DTHK, DKNS, DCGK, DCHO, DCHO, DHKR, DCGK}},
    {4, 7, {DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DKNS, DKYS, DSKK, DTKI}},
    {4, 8, {DCGK, DCHO, DCHO, DCHO, DCHO, DTKI, DTKI, DHKD, DTHK, DCGK}},
    {4, 9, {DKNS, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DSKK, DKYS, DKYS}},
    {5, 0, {DTKI, DKNS, DKYS, DTKI, DKNS, DKNS, DKNS, DHKD, DKYS, DKNS}},
    {5, 1, {DTKI, DTKI, DKNS, DKNS, DSKK, DKNS, DKNS, DHKR, DTHK, DCHO}},
    {5, 2, {DCHO, DCHO, DHKD, DTHK, DKNS, DKNS, DCGK, DSKK, DKYS, DKYS}},
    {5, 3, {DCHO, DCHO, DCHO, DCHO, DCHO, DTHK, DKNS, DCGK, DKYS, DCHO}},
    {5, 4, {DCHO, DCHO, DCHO, DCHO, DCHO, DTHK, DKNS, DKYS, DKYS, DCHO}},
    {5, 5, {DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DTHK}},
    {5, 6, {DTKI, DTKI, DTKI, DTKI, DKNS, DKNS, DKNS, DKNS, DHKR, DCGK}},
    {5, 7, {DCGK, DSKK, DKYS, DKYS, DKYS, DCHO, DCHO, DCHO, DCHO, DCHO}},
    {5, 8, {DCHO, DCHO, DCHO, DTHK, DTHK, DTKI, DTKI, DTKI, DKNS, DKNS}},
    {5, 9, {DKNS, DSKK, DKYS, DKYS, DKYS, DHKD, DKNS, DKNS, DHKD, DCHO}},
    {6, 0, {JJTKY, JJTKY, JJTKY, JJTKY, JJTKY, JJKNS, JJKNS, JTKI, JTKI, JTKI}},
    {6, 1, {K, K, K, K, K, K, K, K, K, K}},
    {6, 2, {KKNS, K, KTHK, KKNS, KKNS, KTHK, K, KHKR, KSKK, KKYS}},
    {6, 3, {TTKY, TTKY, TKNS, TTKI2, TTKY, TTKI2, TTKI2, TKNS, TTKI2, TTKI2}},
    {6, 4, {JJCGK, JJCGK, JW, JW, JE, JE, JTKI, JE, JE, JE}},
    {6, 5, {JJTKY, JJTKY, JJTKY, JJTKY, JJTKY, JJKNS, JJTKY, JTKI, JTKI, JTKI}},
    {6, 6, {JW3, JTKI, JTKI, JTKI, JTKI, JE, JW3, JW3, J, DHKD}},
    {6, 7, {TTKY, TTKY, TTKY, TKNS2, TTKY, TKNS2, DTKI, DKYS, DTHK, DCHO}},
    {6, 8, {DTKI, DHKR, DKNS, KCGK2, DCGK, K, KOKN, K, DSKK, DKYS}},
    {6, 9, {DKNS, DKNS, DCHO, DCHO, DCHO, DCHO, DKNS, DKNS, DKNS, DHKD}},
    {7, 0, {DCHO, DCHO, DTKI, DTKI, DTKI, DHKD, DTHK, DTHK, DHKR, DKNS}},
    {7, 1, {DKNS, DKNS, DCGK, DCGK, DSKK, DKYS, DKYS, DCHO, DCHO, DCHO}},
    {7, 2, {DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DKYS}},
    {7, 3, {DTKI, DTKI, DTHK, DTHK, DKNS, DKNS, DKNS, DCGK, DKYS, DKYS}},
    {7, 4, {DCHO, DCHO, DCHO, DTKI, DKYS, DKYS, DKYS, DKYS, DKNS, DKNS}},
    {7, 5, {KCGK, KHKD, KTHK, KKYS, KCGK, KKNS, KTHK, KSKK, K, KCGK}},
    {7, 6, {DTKI, DTKI, DSKK, DCHO, DHKD, DHKD, DTHK, DTKI, DTKI, DTKI}},
    {7, 7, {DCHO, DCHO, DCHO, DCHO, DHKR, DKNS, DKNS, DCGK, DSKK, DTHK}},
    {7, 8, {DCHO, DCHO, DCHO, DCHO, DCHO, DTKI, DTKI, DKNS, DKNS, DCGK}},
    {7, 9, {DCHO, DTKI, DKYS, DTKI, DCHO, DTKI, DKNS, DCGK, DKYS, DCGK}},
    {8, 0, {DCHO, DCHO, DCHO, DCHO, K, K, KCGK, JTKI, TTKY, JJHKR}},
    {8, 1, {TTKY, TTKY, TKNS, TTKI, TKNS, TTKI, TKNS, TTKY, TTKI, TKNS}},
    {8, 2, {KKNS, KKNS, KKYS, KKNS, KCGK, KTHK, KHKR, KHKD, KSKK, KOKN}},
    {8, 3, {K, K, K, K, JJTKY, JJKYS, KCGK, KHKD, KKNS, KKYS}},
    {8, 4, {JJKYS, DKYS, DTKI, TTKY, TKNS, JJTKY, JJTKY, JTKI, JKNS, JJTKY}},
    {8, 5, {JJTKY, JJTKY, JJKNS, JJKNS, JTKI, JTKI, JJTKY, DKNS, DCHO, DCHO}},
    {8, 6, {JDCGK, JDTHK, JDKYS, DHKD, DCHO, DKNS, DKYS, DTKI, DCHO, DSKK}},
    {8, 7, {DCHO, DCGK, DCHO, DTKI, DCHO, DKNS, DKYS, DCHO, DTHK, DKNS}},
    {8, 8, {DCHO, DCHO, DKNS, DKYS, DCHO, DCHO, DTKI, DCHO, DKNS, DHKD}},
    {8, 9, {DHKD, DKYS, DTHK, DKNS, DCHO, DTKI, DHKR, DSKK, DKNS, DCGK}},
    {9, 0, {DCHO, DCHO, DTKI, DTHK, DKNS, DKNS, DCGK, DKYS, DHKD, DKNS}},
    {9, 1, {JJTKY, JJKNS, JTKI, JJTKY, JJTKY, JJTKY, JJKNS, JTKI, JTKI, JTKI}},
    {9, 2, {TTKY, TKNS, TTKI, TTKY, TTKY, TKNS, TTKI, TKNS, TKNS, TTKY}},
    {9, 3, {K, K, K, K, K, K, K, K, K, K}},
    {9, 4, {JJKYS, JJCGK, JJTKI, JJHKD, JJHKR, JJSKK, JJCGK, JJKYS, JW, JW}},
    {9, 5, {DCGK, DHKD, DHKD, DTHK, DKNS, DSKK, DKYS, DKYS, DKYS, DKYS}},
    {9, 6, {KKYS, KKNS, KKNS, KTHK, TTKY, JJKYS, K, K, JJTKY, JJSKK}},
    {9, 7, {KKNS, KKNS, KKYS, KCGK, KTHK, KHKD, KHKR, KSKK, KOKN, KKYS}},
    {9, 8, {JJTKY3, JJTKY3, JJTKY3, JJTKY3, JJTKY3, JJTKY3, JJKNS, JJKNS, JJKNS, JTKI}},
    {9, 9, {JTKI, JTKI, JTKI, JTKI, JTKI, JJTKY, JJTKY, JJTKY, JJKNS, JJKNS}},}};

// 080: d4 = 0, 2, 4, 6, 7, 8, 9 are NA throughout; d4 = 1, 3, 5 below.
inline constexpr std::array<GridRow, 30> k080{{
//  d4 d5  d6 = 0 to 9
    {1, 0, {DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO}},
    {1, 1, {DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO, DCHO}},
    {1, 2, {DCHO, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {1, 3, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {1, 4, {DKNS, DKNS, DKNS, DKNS, DKNS, DKNS, DKNS, NA, NA, NA}},
    {1, 5, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {1, 6, {DTKI, DTKI, NA, NA, NA, NA, NA, NA, NA, NA}},
    {1, 7, {DKYS, DKYS, DKYS, DKYS, DKYS, DKYS, DKYS, NA, NA, NA}},
    {1, 8, {DTHK, DTHK, DTHK, DTHK, DTHK, NA, NA, NA, NA, DHKD}},
    {1, 9, {DCGK, DCGK, DCGK, NA, NA, DHKR2, NA, NA, NA, NA}},
    {3, 0, {J, J, J, J, J, J, J, J, J, J}},
    {3, 1, {J, J, J, J, J, J, J, J, J, J}},
    {3, 2, {J, J, J, J, J, J, J, J, J, NA}},
    {3, 3, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {3, 4, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {3, 5, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {3, 6, {NA, J, NA, NA, NA, NA, NA, NA, NA, NA}},
    {3, 7, {NA, NA, NA, NA, NA, NA, J, NA, NA, NA}},
    {3, 8, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {3, 9, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {5, 0, {K, K, K, K, K, K, K, K, NA, NA}},
    {5, 1, {K, K, NA, NA, NA, NA, NA, NA, NA, NA}},
    {5, 2, {K, K, K, K, NA, NA, NA, NA, NA, NA}},
    {5, 3, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {5, 4, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {5, 5, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {5, 6, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {5, 7, {TKNS, TKNS, NA, NA, NA, NA, NA, NA, NA, NA}},
    {5, 8, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {5, 9, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},}};

// 070: d4 = 0 to 4 and 7 to 9 are NA throughout; d4 = 5, 6 below.
// Cells a to j depend on d7 (k070ByD7).
inline constexpr std::array<GridRow070, 20> k070{{
//  d4 d5  d6 = 0 to 9
    {5, 0, {ATKY, a, PTKY, PTKI, b, c, d, PTKY, PTKY, PTHK}},
    {5, 1, {DCHO, DHKD, DTHK, DCHO, DHKR, DTKI, DKNS, DCGK, DSKK, DKYS}},
    {5, 2, {DCHO, DCHO, DCHO, DCHO, DCHO, DTKI, DKNS, DKYS, DHKD, DKYS}},
    {5, 3, {DCGK, DKYS, DTHK, DTKI, DKNS, DSKK, DCHO, DCHO, DKNS, DCHO}},
    {5, 4, {e, PKYS, PCGK, PKNS, PTKI, PTKY, PTKY, PTHK, PKYS, PKYS}},
    {5, 5, {PKNS, f, PCGK, PKYS, PTKY, PTKY, PTKY, g, PTKY, PTKY}},
    {5, 6, {PHKD, PHKD, PTHK, PHKR, PTKI, PKNS, PKNS, PCGK, PSKK, PKYS}},
    {5, 7, {AHKD, ATKY, ATKY, ATKY, ACBU, ASKK, ATHK, AKNS, AKNS, AKNS}},
    {5, 8, {ATKY, AOKN, ACGK, AHKR, AKYS, AKYS, ATKY, ATKY, ATKY, ATKY}},
    {5, 9, {AKYS, ATKY, ACGK, AKNS, AKNS, AKYS, ACBU, ACBU, ASKK, ATKY}},
    {6, 0, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {6, 1, {DCHO, DCHO, DCHO, DTHK, DTKI, DKNS, DCGK, DKYS, DCHO, DCHO}},
    {6, 2, {NA, DKNS, NA, NA, DTHK, DHKR, DCHO, DKYS, DCHO, DCHO}},
    {6, 3, {DCGK, NA, NA, DKNS, DCGK, DSKK, DKYS, NA, NA, NA}},
    {6, 4, {PTKY, PTKI, PTKY, PTKY, PTKY, PTKY, PTKY, PTKY, PTKY, PTHK}},
    {6, 5, {PKNS, PTKY, PTKY, PTKI, PKNS, PTKY, PTKY, PTKY, PTKI, PKYS}},
    {6, 6, {PHKD, h, PTHK, PTKY, PTKY, i, PTKY, j, PKNS, PCGK}},
    {6, 7, {ATHK, AKYS, ATHK, NA, NA, AKNS, NA, NA, NA, NA}},
    {6, 8, {NA, NA, NA, NA, NA, NA, NA, NA, NA, NA}},
    {6, 9, {NA, NA, NA, NA, NA, PTHK, PTKY, PTKY, PTKY, PTKY}},}};

// A new row takes a new enumerator at the end of D7Row, a larger array here and the letter in its
// cell of k070; the distinct rows, with those of 020, must fit in kMaxD7Rows. The comparison runs
// from cell to row, so a row that no cell names compiles and has no effect.
inline constexpr std::array<D7GridRow, 10> k070ByD7{{
//  cell d4 d5 d6  d7 = 0 to 9
    {a, 5, 0, 1, {PTKY, PTKY, PTKY, PTKY, PTKY, PTKY, PTKY, PTHK, PTHK, PTKY}},
    {b, 5, 0, 4, {PKNS, PKNS, PKNS, PKNS, PKNS, PKNS, PKNS, PKNS, PHKD, PHKD}},
    {c, 5, 0, 5, {PCGK, PCGK, PCGK, PCGK, NA, NA, PTHK, NA, PTHK, PTHK}},
    {d, 5, 0, 6, {PHKR, PHKR, PHKR, PHKR, PHKR, PHKD, PHKD, PHKD, PHKD, PHKD}},
    {e, 5, 4, 0, {PKYS, PTKI, PTKI, PTKI, PTKI, PTKI, PTKI, PTKI, PTKI, PTKI}},
    {f, 5, 5, 1, {PSKK, PSKK, PSKK, PSKK, PSKK, PSKK, PSKK, PTKY, PTKY, PTKY}},
    {g, 5, 5, 7, {PTKY, PTKY, PTKY, PTKY, PTKY, PTKY, NA, PTKY, PTKY, PHKD}},
    {h, 6, 6, 1, {PHKD, PHKD, PTKY, PHKD, PHKD, PHKD, PHKD, PHKD, PHKD, PTHK}},
    {i, 6, 6, 5, {PTHK, PTHK, PTHK, PTHK, PTKY, PTKY, PTHK, PTHK, PTHK, PTHK}},
    {j, 6, 6, 7, {PTKY, PTKY, PTKY, PTKY, PTKY, PTKY, PHKR, PTKY, PTKY, PTKY}},}};

// 020: only the paging prefixes below have a company; everything else is NA.
struct RangeRow020 {
    // Both ends of a range belong to it, and a single digit is written twice: 9, 9 is d6 = 9
    // alone. The two ranges are tested independently, so a row covers every pairing of its d6 and
    // d7 values.
    std::int8_t d4, d5, d6From, d6To, d7From, d7To;
    // The answer for the whole block. A prefix that no row matches keeps the NA with which
    // buildLookup starts.
    Code code;
};
// The first row gives BTKY for 020-4630 to 020-4669. The last gives BOKN for 020-4928 and
// 020-4929, while 020-4927 stays NA. No two rows overlap, so their order is free, and no order
// check runs on them; if rows did overlap, the earlier one would win.
inline constexpr std::array<RangeRow020, 3> k020{{
//  d4 d5 d6 from-to  d7 from-to
    {4, 6, 3, 6, 0, 9, BTKY},
    {4, 9, 9, 9, 0, 9, BOKN},
    {4, 9, 2, 2, 8, 9, BOKN},
}};

// clang-format on

}  // namespace numvora::classify::tables
