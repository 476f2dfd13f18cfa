#!/usr/bin/env python3
"""Turns a tmux pane capture with colours (capture-pane -p -e -N) into a PNG
that looks like the PC's text screen: VGA colours, one monospace cell per
character, block elements drawn exactly, the cursor as an underline.

usage: capture_to_png.py CAPTURE OUT.png [--cursor COL,ROW] [--size COLSxROWS]
"""
import argparse
import re
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FONT_SIZE = 20

# The VGA text palette, in terminal (ANSI) colour order.
PALETTE = [
    (0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0),
    (0, 0, 170), (170, 0, 170), (0, 170, 170), (170, 170, 170),
    (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85),
    (85, 85, 255), (255, 85, 255), (85, 255, 255), (255, 255, 255),
]
DEFAULT_FG, DEFAULT_BG = 7, 0

SGR = re.compile(r"\x1b\[([0-9;]*)([A-Za-z])")


def parse(text):
    """Rows of (character, fg, bg) from the capture."""
    rows, row = [], []
    fg, bg, bold = DEFAULT_FG, DEFAULT_BG, False
    pos = 0
    while pos < len(text):
        ch = text[pos]
        if ch == "\n":
            rows.append(row)
            row = []
            pos += 1
            continue
        m = SGR.match(text, pos)
        if m:
            if m.group(2) == "m":
                params = [int(p) if p else 0 for p in m.group(1).split(";")] if m.group(1) else [0]
                k = 0
                while k < len(params):
                    v = params[k]
                    if v == 0:
                        fg, bg, bold = DEFAULT_FG, DEFAULT_BG, False
                    elif v == 1:
                        bold = True
                    elif v == 22:
                        bold = False
                    elif 30 <= v <= 37:
                        fg = v - 30
                    elif v == 39:
                        fg = DEFAULT_FG
                    elif 40 <= v <= 47:
                        bg = v - 40
                    elif v == 49:
                        bg = DEFAULT_BG
                    elif 90 <= v <= 97:
                        fg = v - 90 + 8
                    elif 100 <= v <= 107:
                        bg = v - 100 + 8
                    elif v in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                        if params[k + 2] < 16:
                            if v == 38:
                                fg = params[k + 2]
                            else:
                                bg = params[k + 2]
                        k += 2
                    k += 1
            pos = m.end()
            continue
        shown_fg = fg + 8 if bold and fg < 8 else fg
        row.append((ch, shown_fg, bg))
        pos += 1
    if row:
        rows.append(row)
    return rows


# Block elements as fractions of the cell (left, top, right, bottom), drawn as
# rectangles so that neighbouring cells meet without seams.
BLOCKS = {
    "\u2588": (0, 0, 1, 1), "\u2584": (0, 0.5, 1, 1), "\u2580": (0, 0, 1, 0.5),
    "\u258c": (0, 0, 0.5, 1), "\u2590": (0.5, 0, 1, 1),
}


# Box drawing of code page 437 as its arms (up, down, left, right): 0 none,
# 1 single, 2 double line. Drawn as pixel lines, so frames join exactly.
BOX = {
    "\u2502": (1, 1, 0, 0), "\u2524": (1, 1, 1, 0), "\u2561": (1, 1, 2, 0), "\u2562": (2, 2, 1, 0),
    "\u2556": (0, 2, 1, 0), "\u2555": (0, 1, 2, 0), "\u2563": (2, 2, 2, 0), "\u2551": (2, 2, 0, 0),
    "\u2557": (0, 2, 2, 0), "\u255d": (2, 0, 2, 0), "\u255c": (2, 0, 1, 0), "\u255b": (1, 0, 2, 0),
    "\u2510": (0, 1, 1, 0), "\u2514": (1, 0, 0, 1), "\u2534": (1, 0, 1, 1), "\u252c": (0, 1, 1, 1),
    "\u251c": (1, 1, 0, 1), "\u2500": (0, 0, 1, 1), "\u253c": (1, 1, 1, 1), "\u255e": (1, 1, 0, 2),
    "\u255f": (2, 2, 0, 1), "\u255a": (2, 0, 0, 2), "\u2554": (0, 2, 0, 2), "\u2569": (2, 0, 2, 2),
    "\u2566": (0, 2, 2, 2), "\u2560": (2, 2, 0, 2), "\u2550": (0, 0, 2, 2), "\u256c": (2, 2, 2, 2),
    "\u2567": (1, 0, 2, 2), "\u2568": (2, 0, 1, 1), "\u2564": (0, 1, 2, 2), "\u2565": (0, 2, 1, 1),
    "\u2559": (2, 0, 0, 1), "\u2558": (1, 0, 0, 2), "\u2552": (0, 1, 0, 2), "\u2553": (0, 2, 0, 1),
    "\u256b": (2, 2, 1, 1), "\u256a": (1, 1, 2, 2), "\u2518": (1, 0, 1, 0), "\u250c": (0, 1, 0, 1),
}


def draw_arms(line, centre, gap, edge, other_edge, arm, across, through):
    """One arm from the centre out to `edge`. `across` are the two arms at
    right angles (before, after the centre line), `through` the opposite
    arm. `line(pos, a, b)` draws along the arm at cross position pos."""
    sign = 1 if edge > centre else -1
    before, after = across
    if arm == 1:
        if before == 2 and after == 2:
            start = centre + sign * gap      # past the double line crossing it
        elif before == 2 or after == 2:
            start = centre - sign * gap      # over both lines of a double that ends here
        else:
            start = centre
        line(0, start, edge)
    elif arm == 2:
        for offset, near, far in ((-gap, before, after), (gap, after, before)):
            if near == 2:
                start = centre + sign * gap  # inner corner
            elif through == 2:
                start = other_edge           # straight on
            elif far == 2:
                start = centre - sign * gap  # outer corner
            else:
                start = centre
            line(offset, start, edge)


def draw_box(draw, x0, y0, w, h, arms, colour):
    up, down, left, right = arms
    cx, cy = x0 + w // 2, y0 + h // 2
    x1, y1 = x0 + w - 1, y0 + h - 1
    gap = max(2, w // 5)

    def horizontal(offset, a, b):
        draw.line([(min(a, b), cy + offset), (max(a, b), cy + offset)], fill=colour)

    def vertical(offset, a, b):
        draw.line([(cx + offset, min(a, b)), (cx + offset, max(a, b))], fill=colour)

    draw_arms(horizontal, cx, gap, x1, x0, right, (up, down), left)
    draw_arms(horizontal, cx, gap, x0, x1, left, (up, down), right)
    draw_arms(vertical, cy, gap, y1, y0, down, (left, right), up)
    draw_arms(vertical, cy, gap, y0, y1, up, (left, right), down)


def render(rows, cols, nrows, cursor, out):
    font = ImageFont.truetype(FONT, FONT_SIZE)
    ascent, descent = font.getmetrics()
    cw = round(font.getlength("M"))
    ch_h = ascent + descent
    img = Image.new("RGB", (cols * cw, nrows * ch_h), PALETTE[DEFAULT_BG])
    draw = ImageDraw.Draw(img)
    for y in range(nrows):
        row = rows[y] if y < len(rows) else []
        for x in range(cols):
            char, fg, bg = row[x] if x < len(row) else (" ", DEFAULT_FG, DEFAULT_BG)
            x0, y0 = x * cw, y * ch_h
            draw.rectangle([x0, y0, x0 + cw - 1, y0 + ch_h - 1], fill=PALETTE[bg])
            if char in BLOCKS:
                l, t, r, b = BLOCKS[char]
                draw.rectangle([x0 + l * cw, y0 + t * ch_h, x0 + r * cw - 1, y0 + b * ch_h - 1],
                               fill=PALETTE[fg])
            elif char in BOX:
                draw_box(draw, x0, y0, cw, ch_h, BOX[char], PALETTE[fg])
            elif char != " ":
                draw.text((x0, y0), char, font=font, fill=PALETTE[fg])
    if cursor is not None:
        cx, cy = cursor
        if 0 <= cx < cols and 0 <= cy < nrows:
            fg = rows[cy][cx][1] if cy < len(rows) and cx < len(rows[cy]) else DEFAULT_FG
            draw.rectangle([cx * cw, (cy + 1) * ch_h - 3, (cx + 1) * cw - 1, (cy + 1) * ch_h - 2],
                           fill=PALETTE[fg])
    img.save(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("capture")
    ap.add_argument("out")
    ap.add_argument("--cursor", help="COL,ROW counted from 0")
    ap.add_argument("--size", default="80x25", help="COLSxROWS")
    a = ap.parse_args()
    with open(a.capture, encoding="utf-8") as f:
        rows = parse(f.read())
    cols, nrows = (int(v) for v in a.size.split("x"))
    cursor = tuple(int(v) for v in a.cursor.split(",")) if a.cursor else None
    render(rows, cols, nrows, cursor, a.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
