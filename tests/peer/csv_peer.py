#!/usr/bin/env python3
"""numvora-check --column beside Python's csv module, the reference reader.

Writes files shaped like the exports people check: an Outlook (Japanese)
contacts export in code page 932 with CR LF and every field quoted, addresses
with line breaks; an Excel "CSV UTF-8" file (byte-order mark, CR LF records,
LF inside cells); a web service's export in UTF-8 with LF and numbers written
as +81 90-1234-5678 and no byte-order mark, some records cut short, some
longer than the header, empty lines among them; an Excel "Unicode text" file
(UTF-16 LE with its mark, tabs).  Each is run through
`numvora-check --column NAME`, and Python reads input and output.

Fails unless, for every record, the output holds the input's fields
unchanged, filled up with empty fields to the header's width where the
record is shorter, followed by the new ones (answer, and number under
--lenient); the header with the new columns' names; the answer (and number)
that numvora-check gives for that field alone; an empty line for each empty
line; and, where records are longer than the header, one message naming the
first of them and their count.

    csv_peer.py NUMVORA-CHECK
"""
import csv
import io
import random
import subprocess
import sys

from written_numbers import (answers_alone, bare, digit_short, empty, full_width, hyphens, international_blank,
                             international_hyphen, number, parentheses, written)

EXE = sys.argv[1]
RANDOM = random.Random(16)

SURNAMES = ["山田", "鈴木", "佐藤", "高橋", "田中", "渡辺", "伊藤", "中村", "小林", "加藤"]
GIVEN = ["太郎", "花子", "一郎", "美咲", "健", "さくら", "翔太", "陽菜"]
KANA = ["ﾔﾏﾀﾞ ﾀﾛｳ", "ｽｽﾞｷ ﾊﾅｺ", "ｻﾄｳ ｲﾁﾛｳ", "ﾀﾅｶ ｹﾝ"]
TOWNS = ["東京都千代田区丸の内1-1", "大阪府大阪市北区梅田2-4-9", "北海道札幌市中央区北1条西2",
         "福岡県福岡市博多区博多駅前3-2-1", "沖縄県那覇市泉崎1-2-2"]
BUILDINGS = ["丸の内ビル 3F", "梅田スカイビル\u3000東棟", "", "サンプル荘 101号室"]
NOTES = ["", "", "要連絡", "「至急」, 夕方以降", 'He said "call me"', "a\tb", " 空白 ", '"', ",,",
         "1行目\r\n2行目", "x\ny\rz", '""']


# The ways the contacts' numbers are written, in the order draws pick them.
FORMS = [bare, hyphens, international_blank, parentheses, full_width, empty, digit_short,
         international_hyphen]


def address(rng, line_break):
    building = rng.choice(BUILDINGS)
    return rng.choice(TOWNS) + (line_break + building if building else "")


def outlook(rng):
    header = ["姓", "名", "フリガナ", "会社名", "自宅住所", "携帯電話", "電子メール アドレス", "メモ"]
    rows = []
    for i in range(1500):
        rows.append([rng.choice(SURNAMES), rng.choice(GIVEN), rng.choice(KANA), "株式会社サンプル",
                     address(rng, "\r\n"), written(rng, number(rng), FORMS), "user%d@example.jp" % i,
                     rng.choice(NOTES)])
    text = io.StringIO(newline="")
    writer = csv.writer(text, quoting=csv.QUOTE_ALL, lineterminator="\r\n")
    writer.writerow(header)
    writer.writerows(rows)
    return text.getvalue().encode("cp932"), "cp932", ",", "携帯電話"


def excel_utf8(rng):
    header = ["氏名", "電話番号", "住所", "備考"]
    text = io.StringIO(newline="")
    writer = csv.writer(text, lineterminator="\r\n")
    writer.writerow(header)
    for _ in range(1500):
        writer.writerow([rng.choice(SURNAMES) + " " + rng.choice(GIVEN), written(rng, number(rng), FORMS),
                         address(rng, "\n"), rng.choice(NOTES)])
    return b"\xef\xbb\xbf" + text.getvalue().encode("utf-8"), "utf-8-sig", ",", "電話番号"


def web_service(rng):
    header = ["id", "name", "phone", "email", "created_at"]
    text = io.StringIO(newline="")
    writer = csv.writer(text, lineterminator="\n")
    writer.writerow(header)
    for i in range(1500):
        n = number(rng)
        phone = rng.choice([international_blank(n), "+81" + n[1:], written(rng, n, FORMS)])
        row = [str(i), rng.choice(SURNAMES) + rng.choice(GIVEN), phone, "u%d@example.com" % i,
               "2026-12-%02d 10:00:00" % (i % 28 + 1)]
        if i % 97 == 0:
            row = row[:2]  # a record cut short
        if i % 89 == 5:
            row = row + ["extra", ""]  # a record longer than the header
        if i % 101 == 7:
            row = []  # an empty line
        writer.writerow(row)
    return text.getvalue().encode("utf-8"), "utf-8", ",", "phone"


def unicode_text(rng):
    header = ["名前", "携帯番号", "住所", "メモ"]
    text = io.StringIO(newline="")
    writer = csv.writer(text, delimiter="\t", lineterminator="\r\n")
    writer.writerow(header)
    for _ in range(1500):
        writer.writerow([rng.choice(SURNAMES) + rng.choice(GIVEN), written(rng, number(rng), FORMS),
                         address(rng, "\n"), rng.choice(NOTES)])
    return b"\xff\xfe" + text.getvalue().encode("utf-16-le"), "utf-16", "\t", "携帯番号"


def python_encoding(encoding_out):
    return "utf-8" if encoding_out == "utf-8" else "cp932"


def read_csv(data, encoding, delimiter=","):
    return list(csv.reader(io.StringIO(data.decode(encoding), newline=""), delimiter=delimiter))


def alone(fields, lenient, encoding_out):
    """The answer (and number) of each field checked on its own line, in the
    same output encoding (whose line ends the two-line caption follows)."""
    rows = answers_alone(EXE, fields, ["--lenient"] if lenient else [], encoding_out)
    assert len(rows) == len(fields), (len(rows), len(fields))
    return [r[1:] for r in rows]


def compare(name, maker, lenient, encoding_out):
    data, encoding, delimiter, column = maker(RANDOM)
    path = "%s/%s.csv" % (WORK, name)
    with open(path, "wb") as f:
        f.write(data)
    args = [EXE, "--column", column, "--encoding", encoding_out, path] + (["--lenient"] if lenient else [])
    run = subprocess.run(args, capture_output=True, check=False)
    if run.returncode not in (0, 1):
        return ["%s: exit status %d: %s" % (name, run.returncode, run.stderr.decode("utf-8", "replace"))]
    given = read_csv(data, encoding, delimiter)
    # The output keeps the input's delimiter, whatever its encoding.
    got = read_csv(run.stdout, python_encoding(encoding_out), delimiter)
    reader = csv.reader(io.StringIO(data.decode(encoding), newline=""), delimiter=delimiter)
    first_lines = []  # of each record, from 1
    line = 1
    for _ in reader:
        first_lines.append(line)
        line = reader.line_num + 1
    new = ["answer", "number"] if lenient else ["answer"]
    failures = []
    if got[0] != given[0] + new:
        failures.append("%s: header %r" % (name, got[0]))
    index = given[0].index(column)
    width = len(given[0])
    records = given[1:]
    fields = [r[index] if index < len(r) else "" for r in records if r]
    expected = iter(alone(fields, lenient, encoding_out))
    if len(got) - 1 != len(records):
        failures.append("%s: %d records out of %d" % (name, len(got) - 1, len(records)))
    for i, (record, out) in enumerate(zip(records, got[1:])):
        if not record:
            if out:
                failures.append("%s: record %d: an empty line became %r" % (name, i + 1, out))
            continue
        want = next(expected)
        if index >= len(record):
            want = ["エラー"] + ([""] if lenient else [])
        filled = record + [""] * (width - len(record))
        if out != filled + want:
            failures.append("%s: record %d: %r became %r, expected answer %r" % (name, i + 1, record, out, want))
    longer = [first_lines[i + 1] for i, r in enumerate(records) if len(r) > width]
    said = [m for m in run.stderr.decode("utf-8").splitlines() if "longer than the header" in m]
    if longer:
        message = ("numvora-check: %s:%d: record longer than the header: its answer follows the extra fields "
                   "(%d record%s in all)" % (path, longer[0], len(longer), "" if len(longer) == 1 else "s"))
        if said != [message]:
            failures.append("%s: longer records told as %r, expected %r" % (name, said, message))
    elif said:
        failures.append("%s: no record is longer than the header, but %r" % (name, said))
    checked = sum(1 for r in records if index < len(r))
    print("%-14s %5d records (%d with the column, %d longer, %d empty lines), %s in, %s out%s: %s" % (
        name, len(records), checked, len(longer), sum(1 for r in records if not r), encoding, encoding_out,
        ", --lenient" if lenient else "",
        "same" if not failures else "%d differences" % len(failures)))
    return failures


def main():
    failures = []
    for name, maker, lenient, encoding_out in [
        ("outlook", outlook, False, "utf-8"),
        ("outlook-cp932", outlook, False, "cp932"),
        ("excel-utf8", excel_utf8, False, "utf-8"),
        ("web-service", web_service, True, "utf-8"),
        ("unicode-text", unicode_text, True, "utf-8"),
    ]:
        failures += compare(name, maker, lenient, encoding_out)
    for failure in failures[:20]:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    import tempfile
    with tempfile.TemporaryDirectory() as WORK:
        sys.exit(main())
