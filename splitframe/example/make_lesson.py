#!/usr/bin/env python3
"""Writes un3a.dat of the splitframe example: 24 records from record 1.

Each record's first character is never shown (">" there opens a new row in
the bottom area). Colour codes: chr(229) text colour, chr(230) yellow,
chr(231) bright white; a space returns to bright white.
"""
import pathlib

here = pathlib.Path(__file__).resolve().parent
T, Y, W = "\xe5", "\xe6", "\xe7"

records = [
    f"#{Y}OBJECTIVES{W}and{Y}BENEFITS",              # left title, row 1
    f"#{T}Lesson{T}3,{T}frame{T}2",                    # right title, row 1 (characters 2-22)
    f"# {Y}OBJECTIVES",                                # left heading
    f"# {Y}BENEFITS",                                  # right heading
    # left body: rows 9-14, 33 characters from column 4
    f"#{T}An{T}objective{T}is{T}what{T}the",
    f"#{T}buyer{T}wants{T}to{T}reach:{T}a",
    f"#{T}result,{T}not{T}a{T}thing.",
    "#",
    f"#{Y}Lower{Y}running{Y}costs",
    f"#{Y}A{Y}quieter{Y}office",
    # right body: rows 9-16, 33 characters from column 43
    f"#{T}A{T}benefit{T}is{T}what{T}the",
    f"#{T}product{T}does{T}towards{T}an",
    f"#{T}objective.{T}Name{T}it{T}in{T}the",
    f"#{T}buyer's{T}words:",
    "#",
    f"#{Y}Half{Y}the{Y}electricity{Y}bill",
    f"#{Y}No{Y}fan{Y}noise",
    f"#{T}(& stays as written)",
    # bottom area: ">" opens rows 20, 21, 22; the others stand beside them
    f">{T}Objective:{W}lower{W}running{W}costs",
    f"#{T}Benefit:{W}half{W}the{W}bill",
    f">{T}Objective:{W}a{W}quieter{W}office",
    f"#{T}Benefit:{W}no{W}fan{W}noise",
    ">",
    f"#{T}Press{W}SPACE{T}to{T}go{T}on.",
]
assert len(records) == 24, len(records)
data = b"".join(r.encode("latin-1")[:40].ljust(40, b" ") for r in records)
(here / "un3a.dat").write_bytes(data)
print(f"{len(records)} records")
