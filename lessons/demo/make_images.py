#!/usr/bin/env python3
# Writes the demo lesson's two image blocks (ZEBI.scr, the "*" marker; logo.img,
# the logo) and its clrwnd2.bin. Image blocks of the four-colour screen: word
# width in bits (2 per pixel), word height, rows of 4 pixels a byte, padded.
def block(rows):
    h, w = len(rows), len(rows[0])
    out = bytearray([(2 * w) & 255, (2 * w) >> 8, h & 255, h >> 8])
    for r in rows:
        assert len(r) == w
        bits = n = 0
        for ch in r:
            bits = (bits << 2) | (0 if ch == '.' else int(ch))
            n += 1
            if n == 4:
                out.append(bits)
                bits = n = 0
        if n:
            out.append(bits << (2 * (4 - n)))
    return bytes(out)

marker = ["...22...", "..2222..", ".222222.", "22233222", ".222222.", "..2222..", "...22..."]
m = block(marker)
assert len(m) <= 102
open('ZEBI.scr', 'wb').write(m)

# The logo: three bars (objective, benefits, features) joined by arrows, in a frame.
W, H = 40, 24
g = [['.'] * W for _ in range(H)]
for x in range(W):
    g[0][x] = g[H - 1][x] = '3'
for y in range(H):
    g[y][0] = g[y][W - 1] = '3'
def bar(y0, x0, x1, c):
    for y in range(y0, y0 + 4):
        for x in range(x0, x1):
            g[y][x] = c
bar(4, 4, 14, '1'); bar(10, 4, 24, '2'); bar(16, 4, 34, '3')
for x in range(15, 19):
    g[5][x] = '3'
g[4][18] = g[6][18] = '3'
for x in range(25, 29):
    g[11][x] = '3'
g[10][28] = g[12][28] = '3'
# gframe puts the logo at (4, 4) by exclusive or over its double rule (lines
# y = 10 and 12 from x = 10, x = 10 and 12 from y = 10). Where the rule passes
# under the logo the block holds the design xor the rule, so that the logo
# shows exactly as drawn above, whole, with the rule coming out of its right
# and bottom edges.
X0, Y0 = 4, 4
def rule(x, y):
    return (y in (10, 12) and x >= 10) or (x in (10, 12) and y >= 10)
for y in range(H):
    for x in range(W):
        if rule(X0 + x, Y0 + y):
            v = 0 if g[y][x] == '.' else int(g[y][x])
            g[y][x] = str(v ^ 3) if v ^ 3 else '.'
logo = block([''.join(r) for r in g])
assert len(logo) <= 1002
open('logo.img', 'wb').write(logo)

# Our own small data file under the routine's name: the modules load it, and
# the console clears windows itself; it is never executed.
open('clrwnd2.bin', 'wb').write(b'LPC clear-window data: the console clears windows itself.\n')
