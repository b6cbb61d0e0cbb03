#!/usr/bin/env python3
"""numvora-check --column on a spreadsheet program's own CSV exports, and
the output opened again by that program.

Makes a workbook (openpyxl) with Japanese names, kana, addresses and numbers
kept as text, has LibreOffice export it as CSV in each form that people
bring: Shift_JIS, UTF-8, "Unicode text" (UTF-16 with its mark, tabs),
semicolons; and, from those exports, the CR LF and marked forms that Excel
writes (LibreOffice writes LF and no mark on Linux).  Each export goes
through `numvora-check --column 携帯電話`, with no --encoding.

Fails unless every output starts with the input's mark (or none), is valid
in the input's encoding, has the input's delimiter and line ends, and, read
back by LibreOffice as the same kind of CSV, holds every cell of the
workbook unchanged with the answer of numvora-check for that number alone
in a new last column "answer".

    spreadsheet_roundtrip_peer.py NUMVORA-CHECK
"""
import csv
import io
import os
import random
import shutil
import subprocess
import sys
import tempfile

from written_numbers import answers_alone, digit_short, hyphens, number

EXE = sys.argv[1]
SOFFICE = shutil.which("soffice")
try:
    import openpyxl
except ImportError:
    openpyxl = None

SURNAMES = ["山田", "鈴木", "佐藤", "髙橋", "田中", "渡邊", "伊藤", "中村"]
GIVEN = ["太郎", "花子", "一郎", "美咲", "健", "さくら"]
KANA = ["ﾔﾏﾀﾞ ﾀﾛｳ", "ｽｽﾞｷ ﾊﾅｺ", "ﾕｷ", "ﾏｷ", "ﾐｶ"]
TOWNS = ["東京都千代田区丸の内1-1", "大阪府大阪市北区梅田2-4-9", "北海道札幌市中央区北1条西2", ""]
NOTES = ["", "要連絡", "「至急」, 夕方以降", 'He said "call me"', "a;b", "①②", "ｶﾞｲｼﾞ 髙"]
HEADER = ["氏名", "フリガナ", "携帯電話", "住所", "メモ"]


def written_number(rng):
    n = number(rng)
    return rng.choice([n, hyphens(n), digit_short(n), ""])


def workbook(path):
    rng = random.Random(24)
    rows = [[rng.choice(SURNAMES) + " " + rng.choice(GIVEN), rng.choice(KANA), written_number(rng),
             rng.choice(TOWNS), rng.choice(NOTES)] for _ in range(60)]
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.append(HEADER)
    for row in rows:
        sheet.append(row)
    for line in sheet.iter_rows():
        for cell in line:
            cell.number_format = "@"  # text, so that a leading 0 stays
    book.save(path)
    return [HEADER] + rows


def soffice(work, *args):
    profile = "file://" + os.path.join(work, "profile")
    subprocess.run([SOFFICE, "-env:UserInstallation=" + profile, "--headless", *args],
                   check=True, capture_output=True, timeout=120)


def filter_options(delimiter, charset, columns):
    # Field delimiter, text delimiter ("), character set, first line; on
    # import, every column read as text.
    text = "/".join("%d/2" % (i + 1) for i in range(columns))
    return "%d,34,%d,1,%s" % (ord(delimiter), charset, text)


# name, LibreOffice's character set, Python's codec, delimiter, mark added, CR LF
FORMS = [
    ("shift_jis", 64, "cp932", ",", b"", False),
    ("shift_jis-crlf", 64, "cp932", ",", b"", True),
    ("utf-8", 76, "utf-8", ",", b"", False),
    ("utf-8-mark-crlf", 76, "utf-8", ",", b"\xef\xbb\xbf", True),
    ("unicode-text", 65535, "utf-16", "\t", b"", True),
    ("semicolons", 76, "utf-8", ";", b"", False),
]


def alone(numbers):
    """The answer of each number checked on its own line."""
    return [row[1] for row in answers_alone(EXE, numbers)]


def crlf(data, codec):
    text = data.decode(codec).replace("\r\n", "\n").replace("\n", "\r\n")
    return text.encode(codec if codec != "utf-16" else "utf-16")


def check_form(work, book, cells, form):
    name, charset, codec, delimiter, mark, with_crlf = form
    folder = os.path.join(work, name)
    os.makedirs(folder)
    options = filter_options(delimiter, charset, len(HEADER))
    soffice(work, "--convert-to", "csv:Text - txt - csv (StarCalc):" + options, "--outdir", folder, book)
    export = open(os.path.join(folder, "book.csv"), "rb").read()
    if with_crlf:
        export = crlf(export, codec)
    export = mark + export
    source = os.path.join(folder, "export.csv")
    open(source, "wb").write(export)
    args = [EXE, "--column", "携帯電話", source] + (["--delimiter", ";"] if delimiter == ";" else [])
    run = subprocess.run(args, capture_output=True, check=False)
    failures = []
    if run.returncode not in (0, 1):
        return ["%s: exit status %d: %s" % (name, run.returncode, run.stderr.decode("utf-8", "replace"))]
    out = run.stdout
    marks = [b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff"]
    in_mark = next((m for m in marks if export.startswith(m)), b"")
    out_mark = next((m for m in marks if out.startswith(m)), b"")
    if in_mark != out_mark:
        failures.append("%s: mark %r, the input's %r" % (name, out_mark, in_mark))
    try:
        text = out.decode(codec)
    except UnicodeDecodeError as error:
        return failures + ["%s: output not %s: %s" % (name, codec, error)]
    in_text = export.decode(codec)
    if ("\r\n" in in_text) != ("\r\n" in text) or text.count("\n") != in_text.count("\n"):
        failures.append("%s: line ends differ from the input's" % name)
    rows = list(csv.reader(io.StringIO(text.lstrip("\ufeff"), newline=""), delimiter=delimiter))
    answers = alone([row[2] for row in cells[1:]])
    want = [cells[0] + ["answer"]] + [row + [a] for row, a in zip(cells[1:], answers)]
    if rows != want:
        failures.append("%s: Python's csv reads %r, not %r" % (name, rows[:3], want[:3]))
    # Opened again by the program that exported it, as the same kind of CSV.
    again = os.path.join(folder, "checked.csv")
    open(again, "wb").write(out)
    soffice(work, "--infilter=Text - txt - csv (StarCalc):" + filter_options(delimiter, charset, len(HEADER) + 1),
            "--convert-to", "xlsx", "--outdir", folder, again)
    sheet = openpyxl.load_workbook(os.path.join(folder, "checked.xlsx")).active
    opened = [["" if v is None else str(v) for v in row] for row in sheet.iter_rows(values_only=True)]
    if opened != want:
        diff = next(((i, a, b) for i, (a, b) in enumerate(zip(opened, want)) if a != b), len(opened))
        failures.append("%s: LibreOffice opens the output as %r" % (name, diff))
    print("%-16s %d records: %s" % (name, len(cells) - 1, "same" if not failures else "differs"))
    return failures


def main():
    if SOFFICE is None or openpyxl is None:
        print("SKIPPED: soffice (libreoffice-calc-nogui) or python3-openpyxl is not installed "
              "(scripts/install-deps installs them)")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        book = os.path.join(work, "book.xlsx")
        cells = workbook(book)
        for form in FORMS:
            failures += check_form(work, book, cells, form)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
