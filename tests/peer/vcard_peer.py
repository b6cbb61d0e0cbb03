#!/usr/bin/env python3
"""numvora-check on vCard address books beside python3-vobject, a reader of vCard.

Writes address books as phones and address programs export them: a Japanese
phone's 2.1 export in Shift_JIS with quoted-printable names (soft line breaks
included) and bare types (TEL;CELL;VOICE), a 2.1 export in UTF-8, a 3.0
export with folded lines, TYPE lists and grouped properties, and a 4.0
export with tel: URIs and quoted TYPE lists.  Each is run through
numvora-check, and vobject reads the same book.

Fails unless the records are, in order, one per TEL that vobject reads: the
card's name (FN, else N's parts: family name first for a Japanese name), the
TEL's types as written, joined by ",", the number (without tel:), and the
answer and number that `numvora-check --lenient --format csv` gives for that
number alone as a line.

    vcard_peer.py NUMVORA-CHECK
"""
import csv
import io
import random
import subprocess
import sys

import vobject
from written_numbers import (answers_alone, bare, blanks, digit_short, hyphens, international_blank,
                             international_hyphen, number, parentheses, written)

EXE = sys.argv[1]
RANDOM = random.Random(24)

FAMILY = ["山田", "鈴木", "佐藤", "高橋", "田中", "渡辺", "伊藤", "ｻｲﾄｳ", "表", "ソニー"]
GIVEN = ["太郎", "花子", "一郎", "美咲", "健", "さくら", "翔太", "ﾕｷ", ""]
WESTERN = [("Smith", "John"), ("Müller", "José"), ("Łukasz", "Zoë"), ("O'Neil", "Mary Ann")]
TYPES_21 = [["CELL"], ["CELL", "VOICE"], ["HOME"], ["WORK", "VOICE"], ["PREF", "CELL"], []]
TYPES_30 = [["CELL"], ["HOME", "VOICE"], ["work"], ["CELL", "pref"], []]
TYPES_40 = [["cell"], ["cell", "voice"], ["home"], ["work", "text"], []]


# The ways the cards' numbers are written, in the order draws pick them.
FORMS = [bare, hyphens, international_blank, parentheses, blanks, digit_short, international_hyphen]


def telephone(rng):
    return written(rng, number(rng, ("090", "080", "070", "020", "03")), FORMS)


def japanese_name(rng):
    return rng.choice(FAMILY), rng.choice(GIVEN)


def quoted_printable(data):
    """Every byte that is not plain text as =XX, with soft line breaks."""
    text = "".join(chr(b) if 0x21 <= b <= 0x7E and b != ord("=") else "=%02X" % b for b in data)
    lines = []
    while len(text) > 24:
        cut = 24
        while text[cut - 1] == "=" or text[cut - 2] == "=":
            cut -= 1
        lines.append(text[:cut] + "=")
        text = text[cut:]
    return "\r\n".join(lines + [text])


def fold(line):
    """Folds at 75 characters, as 3.0 and 4.0 ask."""
    pieces = [line[:75]]
    line = line[75:]
    while line:
        pieces.append(" " + line[:74])
        line = line[74:]
    return "\r\n".join(pieces)


def book(rng, count, version, properties_of, line_end="\r\n"):
    """count cards of the version, each one's properties drawn by properties_of,
    each card ended by line_end."""
    cards = ("\r\n".join(["BEGIN:VCARD", "VERSION:" + version, *properties_of(rng), "END:VCARD"])
             for _ in range(count))
    return "".join(card + line_end for card in cards)


def any_name(rng):
    return rng.choice(WESTERN) if rng.random() < 0.5 else japanese_name(rng)


def properties_21(rng, name, sometimes, chance, tel_counts):
    """A 2.1 card's properties: its name; with the chance, one more property;
    then as many TEL, their types bare, as drawn from tel_counts."""
    properties = [name] + ([sometimes] if rng.random() < chance else [])
    for _ in range(rng.choice(tel_counts)):
        properties.append("TEL" + "".join(";" + t for t in rng.choice(TYPES_21)) + ":" + telephone(rng))
    return properties


def japanese_phone(rng):
    """A 2.1 export of a Japanese phone: Shift_JIS names in quoted-printable."""
    def properties_of(rng):
        family, given = japanese_name(rng)
        return properties_21(
            rng, "N;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:"
            + quoted_printable((family + ";" + given + ";;;").encode("cp932")),
            "SOUND;X-IRMC-N;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:"
            + quoted_printable("ﾌﾘｶﾞﾅ;;;;".encode("cp932")),
            0.3, range(4))
    return book(rng, 40, "2.1", properties_of).encode("ascii")


def utf8_21(rng):
    def properties_of(rng):
        family, given = any_name(rng)
        return properties_21(
            rng, "N;CHARSET=UTF-8:" + family + ";" + given + ";;;",
            "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:"
            + quoted_printable((given + " " + family).encode("utf-8")),
            0.5, range(1, 4))
    return book(rng, 30, "2.1", properties_of).encode("utf-8")


def version_30(rng):
    """Folded lines, TYPE lists and grouped properties."""
    def properties_of(rng):
        family, given = any_name(rng)
        properties = ["N:" + family + ";" + given + ";;;"]
        if rng.random() < 0.6:
            note = " (株式会社サンプル商事 東京本社 営業部 第一営業課 課長代理)" if rng.random() < 0.3 else ""
            properties.append(fold("FN:" + given + " " + family + note))
        for j in range(rng.randrange(3) + 1):
            group = "item%d." % (j + 1) if rng.random() < 0.3 else ""
            types = "".join(";type=" + t for t in rng.choice(TYPES_30))
            properties.append(fold(group + "TEL" + types + ":" + telephone(rng)))
        return properties
    return ("\ufeff" + book(rng, 30, "3.0", properties_of)).encode("utf-8")


def version_40(rng):
    """tel: URIs and quoted TYPE lists; cards ended by LF."""
    def properties_of(rng):
        family, given = any_name(rng)
        properties = ["FN:" + given + " " + family, "N:" + family + ";" + given + ";;;"]
        for _ in range(rng.randrange(3) + 1):
            types = rng.choice(TYPES_40)
            typed = ';TYPE="' + ",".join(types) + '"' if types else ""
            if rng.random() < 0.5:
                properties.append("TEL;VALUE=uri" + typed + ":tel:" + telephone(rng).replace(" ", "-"))
            else:
                properties.append("TEL" + typed + ":" + telephone(rng))
        return properties
    return book(rng, 30, "4.0", properties_of, "\n").encode("utf-8")


ENCODING_WORDS = {"QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"}


def joined_name(n):
    parts = [n.family, n.given, n.additional, n.prefix, n.suffix]
    parts = [" ".join(p) if isinstance(p, list) else p for p in parts]
    family, given, additional, prefix, suffix = parts
    japanese = any(ord(c) >= 0x3000 for c in "".join(parts))
    order = [prefix, family, given, additional, suffix] if japanese else [prefix, given, additional, family, suffix]
    return " ".join(p for p in order if p)


def vobject_records(book):
    records = []
    for card in vobject.readComponents(book.decode("utf-8-sig"), allowQP=True):
        if "fn" in card.contents and card.fn.value:
            name = card.fn.value
        elif "n" in card.contents:
            name = joined_name(card.n.value)
        else:
            name = ""
        for tel in card.contents.get("tel", []):
            types = []
            for t in tel.params.get("TYPE", []) + tel.singletonparams:
                types.extend(p for p in t.split(",") if p.upper() not in ENCODING_WORDS)
            value = tel.value[4:] if tel.value.lower().startswith("tel:") else tel.value
            records.append([name, ",".join(types), value])
    return records


def alone(numbers):
    """The line mode's answer and number for each number, read leniently."""
    return [row[1:] for row in answers_alone(EXE, numbers, ["--lenient"])]


def compare(name, book):
    run = subprocess.run([EXE, "-"], input=book, capture_output=True, check=False)
    rows = list(csv.reader(io.StringIO(run.stdout.decode("utf-8"), newline="")))
    expected = vobject_records(book)
    failures = []
    if not rows or rows[0] != ["name", "type", "tel", "answer", "number"]:
        failures.append("%s: header %r" % (name, rows[:1]))
    got = rows[1:]
    if [r[:3] for r in got] != expected:
        for i, (mine, theirs) in enumerate(zip([r[:3] for r in got], expected)):
            if mine != theirs:
                failures.append("%s record %d: numvora-check %r, vobject %r" % (name, i + 1, mine, theirs))
                break
        if len(got) != len(expected):
            failures.append("%s: %d records, vobject reads %d TEL" % (name, len(got), len(expected)))
    answers = alone([e[2] for e in expected])
    for i, (mine, line_mode) in enumerate(zip([r[3:] for r in got], answers)):
        if mine != line_mode:
            failures.append("%s record %d: answer %r, the line mode %r" % (name, i + 1, mine, line_mode))
            break
    wanted_status = 1 if any(a[0] == "エラー" for a in answers) else 0
    if run.returncode != wanted_status:
        failures.append("%s: exit status %d, not %d" % (name, run.returncode, wanted_status))
    print("%s: %d records, %d cards' TEL as vobject reads them" % (name, len(got), len(expected)))
    return failures


def main():
    passed = failed = 0
    for name, maker in [("2.1 Shift_JIS quoted-printable", japanese_phone), ("2.1 UTF-8", utf8_21),
                        ("3.0", version_30), ("4.0", version_40)]:
        failures = compare(name, maker(RANDOM))
        for failure in failures:
            print("FAIL " + failure)
        passed, failed = (passed, failed + 1) if failures else (passed + 1, failed)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
