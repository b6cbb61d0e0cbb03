#!/usr/bin/env python3
"""numvora-check --lenient beside an independent reader of written numbers.

Writes numbers of all four ranges in many written forms (each separator,
each international prefix, full width, mixed) and some lines that are not
one Japanese mobile number, runs them through `numvora-check --lenient
--format csv`, and parses each with phonenumbers.parse(text, "JP").

Fails when a form that the peer accepts as a valid Japanese number is read
as another number, when a written form of a number is not read as that
number, when a line that is no number is read as one, or when a difference
falls outside the known ones (KNOWN below, explained in docs/written-numbers.md).
Prints the agreement and every kind of difference with an example.

Then writes a CSV column of fields that hold two or three numbers, as
exports join them (" ::: ", line ends, "/", "／", "、"), each in a form that
the peer reads alone, runs `numvora-check --column tel --lenient`, and
compares the numbers of each field with those that the peer's
PhoneNumberMatcher finds in it.  Fails when a field's numbers are not the
ones written, when its answer is not the answers of its numbers checked
alone joined by its separator, or when the peer finds other numbers outside
the known difference (MATCHER_KNOWN).

    phonenumbers_peer.py NUMVORA-CHECK
"""
import csv
import io
import random
import subprocess
import sys

try:
    import phonenumbers
except ImportError:
    print("SKIPPED: python3-phonenumbers is not installed "
          "(scripts/install-deps installs it from scripts/debian-packages.txt)")
    sys.exit(77)

FULL = str.maketrans("0123456789", "０１２３４５６７８９")


def grouped(n, s1, s2=None):
    return n[:3] + s1 + n[3:7] + (s1 if s2 is None else s2) + n[7:]


def intl(n, prefix, sep="-"):
    return prefix + n[1:3] + sep + n[3:7] + sep + n[7:]


# (name, form): written forms of the bare number n, all to be read as n.
FORMS = [
    ("bare", lambda n: n),
    ("hyphen", lambda n: grouped(n, "-")),
    ("blank", lambda n: grouped(n, " ")),
    ("ideographic space", lambda n: grouped(n, "\u3000")),
    ("tab", lambda n: grouped(n, "\t")),
    ("dot", lambda n: grouped(n, ".")),
    ("slash", lambda n: grouped(n, "/")),
    ("full-width slash", lambda n: grouped(n, "\uff0f")),
    ("parentheses", lambda n: "(" + n[:3] + ")" + n[3:7] + "-" + n[7:]),
    ("full-width parentheses", lambda n: "\uff08" + n[:3] + "\uff09" + n[3:7] + "\uff0d" + n[7:]),
    ("full-width digits", lambda n: n.translate(FULL)),
    ("full-width digits and hyphens", lambda n: grouped(n, "\uff0d").translate(FULL)),
    ("prolonged sound mark", lambda n: grouped(n, "\u30fc")),
    ("half-width prolonged sound mark", lambda n: grouped(n, "\uff70")),
    ("middle dot", lambda n: grouped(n, "\u30fb")),
    ("full-width full stop", lambda n: grouped(n, "\uff0e")),
    ("blanks around", lambda n: "  " + grouped(n, "-") + " \u3000"),
    ("mixed widths", lambda n: n[:3].translate(FULL) + "-" + n[3:7] + "\u30fc" + n[7:].translate(FULL)),
    ("+81", lambda n: intl(n, "+81 ")),
    ("+81 unspaced", lambda n: "+81" + n[1:]),
    ("+81 (0)", lambda n: intl(n, "+81 (0)")),
    ("+81 with trunk 0", lambda n: "+81 " + grouped(n, " ")),
    ("full-width +81", lambda n: ("\uff0b81\u3000" + n[1:]).translate(FULL)),
    ("81", lambda n: intl(n, "81-")),
    ("81 unspaced", lambda n: "81" + n[1:]),
    ("81 (0)", lambda n: intl(n, "81 (0)", " ")),
    ("0081", lambda n: intl(n, "0081-")),
    ("010 81", lambda n: intl(n, "010 81 ", " ")),
    # As spreadsheets keep the leading 0: a formula, a leading apostrophe.
    ("spreadsheet formula", lambda n: '="' + n + '"'),
    ("spreadsheet formula, hyphens", lambda n: '="' + grouped(n, "-") + '"'),
    ("leading apostrophe", lambda n: "'" + n),
    ("leading apostrophe, +81", lambda n: "'" + intl(n, "+81 ")),
]
FORMS += [("dash U+%04X" % c, lambda n, c=c: grouped(n, chr(c)))
          for c in (0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015, 0x2212, 0xFF0D)]

# (name, form): lines that are not one Japanese mobile number.
NOT_NUMBERS = [
    ("ten digits", lambda n: grouped(n[:10], "-")),
    ("twelve digits", lambda n: grouped(n + "1", "-")),
    ("two numbers", lambda n: grouped(n, "-") + " " + grouped(n[:1] + "8" + n[2:], "-")),
    ("another country", lambda n: "+1 202-555-" + n[7:]),
    ("another country, Japanese digits", lambda n: "+90 " + n[1:3] + " " + n[3:7] + " " + n[7:]),
    ("a sign for the trunk 0", lambda n: "+" + n[1:]),
    ("words before", lambda n: "TEL " + grouped(n, "-")),
    ("words after", lambda n: grouped(n, "-") + " (携帯)"),
    ("comma", lambda n: grouped(n, ",")),
    ("slash at the end", lambda n: grouped(n, "/") + "/"),
    ("81 and nine digits", lambda n: "81-" + n[1:3] + "-" + n[3:7] + "-" + n[7:10]),
]

# Differences that remain, by form, and which side accepts: explained in
# docs/written-numbers.md.
KNOWN = {
    ("0081", "numvora"),                          # 0081 is dialled from abroad, not from Japan
    ("words before", "peer"),                     # the peer skips text before the number
    ("slash at the end", "peer"),                 # ... and a slash after it
    ("a sign for the trunk 0", "numvora"),        # the check reads a sign as 0, option or not
    ("middle dot", "numvora"),                    # the peer does not know ・ as a separator
    ("half-width prolonged sound mark", "numvora"),
    ("tab", "numvora"),
}
# The peer reads numbers, not blocks: some blocks that the check answers
# (該当ナシ among them) are not valid numbers to it, in every form.
NUMBER_LEVEL = "number the peer does not know"


def peer_reading(text):
    try:
        parsed = phonenumbers.parse(text, "JP")
    except phonenumbers.NumberParseException:
        return None
    if parsed.country_code != 81 or not phonenumbers.is_valid_number(parsed):
        return None
    return "0" + str(parsed.national_number)


def numbers():
    rng = random.Random(81)
    out = ["09012345678", "08019501234", "07050001234", "02046312345"]
    for head in ("090", "080", "070", "020"):
        for _ in range(150):
            out.append(head + "".join(rng.choice("0123456789") for _ in range(8)))
    return out


# The separators between numbers of one field, and the forms that cannot
# stand beside them (a slash inside the number beside a slash between).
SEPARATORS = [" ::: ", "\n", "\r\n", "/", "\uff0f", "\u3001"]
# The peer's matcher finds no number beside a full-width slash.
MATCHER_KNOWN = {"\uff0f"}


def several(exe):
    """The fields of several numbers beside the peer's matcher; the faults."""
    rng = random.Random(3)
    known = [n for n in numbers() if peer_reading(n) is not None]
    cases = []  # (separator, numbers, forms' names, field)
    for i in range(1200):
        separator = SEPARATORS[i % len(SEPARATORS)]
        slashes = ("/", "\uff0f")
        forms = [(name, form) for name, form in FORMS
                 if separator not in slashes or not any(c in form("09012345678") for c in slashes)]
        picked = [rng.choice(known) for _ in range(rng.choice((2, 3)))]
        chosen = []
        for n in picked:
            for _ in range(20):
                name, form = rng.choice(forms)
                if peer_reading(form(n)) == n:
                    break
            chosen.append((name, form(n)))
        cases.append((separator, picked, [c[0] for c in chosen], separator.join(c[1] for c in chosen)))
    text = io.StringIO(newline="")
    writer = csv.writer(text, lineterminator="\r\n")
    writer.writerow(["name", "tel"])
    for i, case in enumerate(cases):
        writer.writerow(["n%d" % i, case[3]])
    run = subprocess.run([exe, "--column", "tel", "--lenient"], input=text.getvalue().encode("utf-8"),
                         capture_output=True, check=False)
    if run.returncode not in (0, 1):
        return ["numvora-check --column failed: %d %s" % (run.returncode, run.stderr.decode(errors="replace"))]
    rows = list(csv.reader(io.StringIO(run.stdout.decode("utf-8"), newline="")))
    assert rows[0] == ["name", "tel", "answer", "number"], rows[0]
    rows = rows[1:]
    assert len(rows) == len(cases), (len(rows), len(cases))
    # Each piece checked alone, in the line mode.
    pieces = [p for separator, _, _, field in cases for p in field.split(separator)]
    alone_run = subprocess.run([exe, "--lenient", "--format", "csv"],
                               input=("\ufeff" + "".join(p + "\n" for p in pieces)).encode("utf-8"),
                               capture_output=True, check=False)
    alone = iter(list(csv.reader(io.StringIO(alone_run.stdout.decode("utf-8"), newline="")))[1:])
    faults, agree, differences = [], 0, {}
    for (separator, picked, names, field), row in zip(cases, rows):
        ours = row[3].split(separator)
        answers = [next(alone)[1] for _ in picked]
        if row[1] != field or ours != picked:
            faults.append("%r (%s): read as %r, stands for %r" % (field, ", ".join(names), ours, picked))
        if row[2] != separator.join(answers):
            faults.append("%r: answered %r, alone %r" % (field, row[2], answers))
        peer = ["0" + str(m.number.national_number) for m in phonenumbers.PhoneNumberMatcher(field, "JP")]
        if peer == ours:
            agree += 1
        else:
            differences.setdefault(separator, []).append(field)
    print("fields of several numbers: %d, the peer's matcher finds the same numbers in %d (%.1f %%)"
          % (len(cases), agree, 100.0 * agree / len(cases)))
    for separator, fields in sorted(differences.items(), key=lambda item: -len(item[1])):
        known = "" if separator in MATCHER_KNOWN else "  UNEXPECTED"
        print("  %5d  separator %r: only --lenient reads them, e.g. %r%s" % (len(fields), separator, fields[0], known))
        if known:
            faults.append("unexpected difference: separator %r" % separator)
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    cases = []  # (kind, form name, number it stands for or None, text)
    for n in numbers():
        for name, form in FORMS:
            cases.append(("form", name, n, form(n)))
        for name, form in NOT_NUMBERS:
            cases.append(("not a number", name, None, form(n)))

    data = "\ufeff" + "".join(text + "\r\n" for _, _, _, text in cases)
    run = subprocess.run([sys.argv[1], "--lenient", "--format", "csv"], input=data.encode("utf-8"),
                         capture_output=True, check=False)
    if run.returncode not in (0, 1):
        print("numvora-check failed:", run.returncode, run.stderr.decode(errors="replace"))
        return 1
    rows = list(csv.reader(io.StringIO(run.stdout.decode("utf-8"), newline="")))
    assert rows[0] == ["line", "answer", "number"], rows[0]
    rows = rows[1:]
    assert len(rows) == len(cases), (len(rows), len(cases))

    bare_valid = {}
    faults, differences = [], {}
    agree = 0
    for (kind, name, intended, text), row in zip(cases, rows):
        assert row[0] == text, (row[0], text)
        ours = row[2] or None
        peer = peer_reading(text)
        side = "numvora" if ours is not None else "peer"
        if ours != intended and (name, side) not in KNOWN:
            faults.append("%s %r: read as %r, stands for %r" % (name, text, ours, intended))
        if peer is not None and ours is not None and peer != ours:
            faults.append("%s %r: peer reads %s, --lenient %s" % (name, text, peer, ours))
        if peer == ours:
            agree += 1
            continue
        if intended is not None and intended not in bare_valid:
            bare_valid[intended] = peer_reading(intended) is not None
        if ours is not None and not bare_valid.get(intended, True):
            key = (NUMBER_LEVEL, "numvora")
        else:
            key = (name, side)
        differences.setdefault(key, []).append(text)

    total = len(cases)
    print("forms: %d (%d numbers of all four ranges in %d written forms, %d lines that are no number)"
          % (total, len(numbers()), len(FORMS), len(NOT_NUMBERS)))
    print("agreement with phonenumbers %s: %d of %d (%.1f %%)"
          % (phonenumbers.__version__, agree, total, 100.0 * agree / total))
    known_cases = [(case, row) for case, row in zip(cases, rows)
                   if case[2] is None or peer_reading(case[2]) is not None]
    known_agree = sum(1 for case, row in known_cases if peer_reading(case[3]) == (row[2] or None))
    print("on the forms of the %d numbers that the peer knows, and the lines that are no number: "
          "%d of %d (%.1f %%)" % (sum(1 for n in numbers() if peer_reading(n) is not None), known_agree,
                                  len(known_cases), 100.0 * known_agree / len(known_cases)))
    for (name, side), texts in sorted(differences.items(), key=lambda item: -len(item[1])):
        accepted = "only --lenient reads it" if side == "numvora" else "only the peer reads it"
        known = "" if (name, side) in KNOWN or name == NUMBER_LEVEL else "  UNEXPECTED"
        print("  %5d  %-34s %s, e.g. %r%s" % (len(texts), name, accepted, texts[0], known))
        if known:
            faults.append("unexpected difference: %s (%s)" % (name, accepted))
    faults += several(sys.argv[1])
    for fault in faults[:20]:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
