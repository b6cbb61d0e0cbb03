"""What the peers share: numbers drawn at random, written as people write
them, and the answers numvora-check gives for numbers checked one to a line.

Each way of writing a number is a function of its bare 11 digits; a peer
lists the ones its files use, and the order of the list decides which one
a draw picks.
"""
import csv
import io
import subprocess


def number(rng, heads=("090", "080", "070", "020")):
    """A bare number of 11 digits that starts with one of the heads."""
    head = rng.choice(heads)
    return head + "".join(rng.choice("0123456789") for _ in range(11 - len(head)))


def bare(n):
    return n


def hyphens(n):
    return n[:3] + "-" + n[3:7] + "-" + n[7:]


def blanks(n):
    return n[:3] + " " + n[3:7] + " " + n[7:]


def parentheses(n):
    return "(" + n[:3] + ")" + n[3:7] + "-" + n[7:]


def full_width(n):
    return n.translate(str.maketrans("0123456789", "０１２３４５６７８９"))


def international_blank(n):
    return "+81 " + n[1:3] + "-" + n[3:7] + "-" + n[7:]


def international_hyphen(n):
    return "+81-" + n[1:]


def empty(_):
    return ""


def digit_short(n):
    return n[:10]


def written(rng, n, forms):
    """n in one of the forms, drawn at random."""
    return rng.choice(forms)(n)


def answers_alone(exe, numbers, options=(), encoding_out="utf-8"):
    """numvora-check's CSV rows without the header, one for each number
    checked on a line of its own; the input is marked as UTF-8, so that no
    guess decides how it is read."""
    for n in numbers:
        assert "\r" not in n and "\n" not in n, n
    data = ("\ufeff" + "".join(n + "\n" for n in numbers)).encode("utf-8")
    args = [exe, "--format", "csv", "--encoding", encoding_out, *options]
    out = subprocess.run(args, input=data, capture_output=True, check=False).stdout
    decoded = out.decode("utf-8-sig" if encoding_out.startswith("utf-8") else "cp932")
    return list(csv.reader(io.StringIO(decoded, newline="")))[1:]
