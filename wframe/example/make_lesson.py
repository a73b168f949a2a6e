#!/usr/bin/env python3
"""Writes un3a.dat and clrwnd2.bin of the wframe example (40-byte records, code page 437)."""
import pathlib

here = pathlib.Path(__file__).resolve().parent

# The page text: two records a line; the first loses its trailing spaces,
# so a word that goes on in the second record starts it with a space.
page = [
    ("OBJECTIVES, BENEFITS AND FEATURES", ""),
    ("A product is bought for what it does for", " its buyer, not for what it is made of."),
    ("Before you write about a product, sort", " what you know about it into three kinds"),
    ("of statement, from the most general to", " the most particular:"),
] + [("", "")] * 18 + [
    ("=" * 40, "=" * 40),
    ("The objective comes first; every feature", " you name must serve one of its benefits."),
]
windows = [
    ["1. OBJECTIVES", "", "What the buyer wants to achieve:", "  lower running costs", "  a quieter office"],
    # Window 3 covers this window from row 15 on, so its text keeps to rows 10
    # to 14; the sixth record is blank (it keeps the file at 69 records).
    ["2. BENEFITS", "", "What it gives towards an objective:", "  half the electricity bill", "  no fan noise", ""],
    ["3. FEATURES", "", "What the product has that brings", "the benefit:", "  a 15-watt processor",
     "  passive cooling, no moving parts"],
]

records = []
for first, second in page:
    records += [first, second]
records.append(">")
for w in windows:
    records += w
    records.append(">")

data = b"".join(r.encode("cp437")[:40].ljust(40, b" ") for r in records)
(here / "un3a.dat").write_bytes(data)
# The clear-window routine's memory image: loaded as data, never executed.
(here / "clrwnd2.bin").write_bytes(bytes([0x90] * 15 + [0xCB]))
print(f"{len(records)} records; frame_last = {len(records)}")
