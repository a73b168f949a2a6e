# Writes the ready examples of gframe and yesnoq: the marker image ZEBI.scr,
# the logo (in the state's block), the lesson files, the states and the keys.
# Usage: python3 gframe/example/make_examples.py REPOSITORY_ROOT
import json, os, sys

def image(rows):
    """An image block from rows of digits 0-3 ('.' = 0)."""
    h = len(rows); w = max(len(r) for r in rows)
    wb = 2 * w; rb = (wb + 7) // 8
    out = bytearray([wb & 255, wb >> 8, h & 255, h >> 8])
    for r in rows:
        r = r.ljust(w, '.')
        row = bytearray(rb)
        for c, ch in enumerate(r):
            v = 0 if ch == '.' else int(ch)
            row[c // 4] |= v << (6 - 2 * (c % 4))
        out += row
    return bytes(out)

# The marker: a small right-pointing arrow head, white edge, magenta inside.
MARKER = [
    "33.....",
    "3233...",
    "322233.",
    "3222223",
    "322233.",
    "3233...",
    "33.....",
]
# The logo: a magenta badge with a cyan edge and "OBF" in white. The rule
# runs through its top left corner (x 10 and 12, y 10 and 12 on the screen,
# 6 and 8 here), so the badge leaves those lines empty and the rule, drawn
# first, shows through unchanged.
FONT = {
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
}
def make_logo():
    w, h = 46, 28
    g = [["2"] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if x in (0, w - 1) or y in (0, h - 1):
                g[y][x] = "1"
    for i, ch in enumerate("OBF"):
        for y, row in enumerate(FONT[ch]):
            for x, bit in enumerate(row):
                if bit == "1":
                    for dy in (0, 1):
                        for dx in (0, 1):
                            g[11 + 2 * y + dy][12 + 11 * i + 2 * x + dx] = "3"
    for y in range(h):
        for x in range(w):
            if (x in (6, 8) and y >= 6) or (y in (6, 8) and x >= 6):
                g[y][x] = "."
    return ["".join(r) for r in g]
LOGO = make_logo()

def rec(t):
    b = t.encode('cp437') if isinstance(t, str) else t
    assert len(b) <= 40, (t, len(b))
    return b.ljust(40, b' ')

def block(subst=None, **fields):
    b = {
        "pause_code": 0.0, "prompt_text": "", "data_drive": "A",
        "status_text": ["Press SPACE to continue"] + [""] * 9,
        "prompt_pos": "2539", "frame_first": 1.0, "frame_last": 1.0,
        "layout": "", "frame_arg1": "", "frame_arg2": "", "frame_arg3": "", "frame_arg4": "", "frame_arg5": "",
        "true_value": -1.0, "false_value": 0.0, "logo_image": {"bytes": ""}, "lesson_path": "C:",
        "subst": subst or [""] * 10, "return_program": "driver", "text_colour_addr": 78.0,
        "default_pause": 1.0, "quit_flag": 0.0, "mono_flag": 0.0, "display_flag2": 0.0,
    }
    b.update(fields)
    return b

def state(blk):
    return {"format": "lesson-pc-state", "version": 1, "block": blk,
            "drives": {"default": "C", "A": ".", "C": "."},
            "file1": {"name": "C:UN3A.DAT", "record_length": 40}}

def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    mode = 'wb' if isinstance(data, bytes) else 'w'
    with open(os.path.join(folder, name), mode) as f:
        f.write(data)

root = sys.argv[1]
subst = ["", "", "Alex", "", "", "", "", "", "", ""]
C1, C2, C3 = '\u03c3', '\u00b5', '\u03c4'  # cp437 229, 230, 231
G = os.path.join(root, "gframe", "example")
lesson = [
    "    Welcome back, &2. A good product",
    "   story answers three questions:",
    "     *" + C1 + "OBJECTIVES: what is it for?",
    "     *" + C2 + "BENEFITS: what does it give?",
    "     *" + C3 + "FEATURES: what does it have?",
    "     Write every" + C2 + "benefit from the side",
    "   of the buyer, in words that &2's",
    "   customers would use themselves.",
    ">",
]
write(G, "un3a.dat", b"".join(rec(t) for t in lesson))
write(G, "ZEBI.scr", image(MARKER))
write(G, "state.json", json.dumps(state(block(
    subst, frame_last=float(len(lesson) - 1), layout="1", frame_arg1="5", frame_arg2="5",
    frame_arg4="WRAP", frame_arg5="1", logo_image={"bytes": image(LOGO).hex()})), indent=1) + "\n")
write(G, "keys.txt", "# gframe reads no keys of its own: the frame is drawn and the program returns.\n")

Y = os.path.join(root, "yesnoq", "example")
first = [
    "BENEFIT OR NOT?",
    "",
    "&2, a benefit tells the buyer what",
    "the product does for them.",
    "",
    "Our new kettle. Is each line below",
    "a benefit? Type Y for yes, N for no.",
    "",
    "",
    "",
    "    You have tea in under a minute.",
    "    You save on every power bill.",
    "",
    "    You never scald your fingers.",
    "    You can pour it half asleep.",
    "    You hear it, not the whistle.",
    "    You take it camping, cordless.",
    ">",
]
second = [
    "All six are benefits: each one says",
    "what the buyer gets from the kettle,",
    "not what the kettle is made of.",
    ">",
]
records = first + second
write(Y, "un3a.dat", b"".join(rec(t) for t in records))
write(Y, "state.json", json.dumps(state(block(subst, frame_last=float(len(records)))), indent=1) + "\n")
write(Y, "keys.txt",
      "# Six answers: y, n, a 7 (beeps), Y, F1 (beeps), N, y, y.\n"
      "yn7Y{F1}Nyy\n")
print(len(image(MARKER)), len(image(LOGO)))
