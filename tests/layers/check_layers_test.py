#!/usr/bin/env python3
"""The layer check on small trees: what it must refuse and what it must let pass."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
import check_layers  # noqa: E402

BELOW = {"low": set(), "mid": {"low"}, "top": {"low", "mid"}}

# (file, its text, allowed climbs, the error expected or None)
CASES = [
    ("down one layer", "mid/a.cpp", '#include "low/b.h"\n', set(), None),
    ("down two layers", "top/a.h", '#include "low/b.h"\n', set(), None),
    ("own folder", "low/a.cpp", '#include "low/b.h"\n', set(), None),
    ("not a folder of the tree", "low/a.cpp", '#include "support/b.h"\n', set(), None),
    ("angle brackets", "low/a.cpp", "#include <mid/b.h>\n", set(), None),
    ("climbs one layer", "low/a.h", '#include "mid/b.h"\n', set(), 'low/a.h: includes "mid/b.h"'),
    ("climbs from a deeper file", "mid/x/a.cpp", '#  include "top/b.h"\n', set(),
     'mid/x/a.cpp: includes "top/b.h"'),
    ("sideways to an unlisted folder", "mid/a.h", '#include "top/b.h"\n', set(),
     'mid/a.h: includes "top/b.h"'),
    ("known climb", "low/a.h", '#include "mid/b.h"\n', {("low/a.h", "mid/b.h")}, None),
    ("known climb from another file", "low/c.h", '#include "mid/b.h"\n', {("low/a.h", "mid/b.h")},
     'low/c.h: includes "mid/b.h"'),
    ("known climb gone", "low/a.h", "\n", {("low/a.h", "mid/b.h")},
     'low/a.h no longer includes "mid/b.h"'),
]


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for title, name, text, known, expected in CASES:
            with self.subTest(title), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp)
                for folder in BELOW:
                    (root / folder).mkdir()
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text)
                errors = check_layers.check(root, BELOW, known)
                if expected is None:
                    self.assertEqual(errors, [])
                else:
                    self.assertTrue(any(expected in error for error in errors), errors)

    def test_drivers_see_only_the_bus_and_the_family_table(self):
        cases = [
            ("bus and table", '#include "flash/bus.h"\n#include "flash/chips.h"\n#include <cstdint>\n', None),
            ("the card", '#include "flash/card.h"\n', 'flash/drivers.cpp: includes "flash/card.h"'),
            ("the platform", '#include "seam/platform.h"\n', 'flash/drivers.cpp: includes "seam/platform.h"'),
        ]
        for title, text, expected in cases:
            with self.subTest(title), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp)
                (root / "flash").mkdir()
                (root / "flash" / "drivers.cpp").write_text(text)
                errors = check_layers.check_drivers(root)
                if expected is None:
                    self.assertEqual(errors, [])
                else:
                    self.assertTrue(any(expected in error for error in errors), errors)

    def test_the_real_drivers_pass(self):
        root = pathlib.Path(__file__).resolve().parents[2]
        self.assertEqual(check_layers.check_drivers(root), [])

    def test_a_circle_in_the_table_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            errors = check_layers.check(pathlib.Path(tmp), {**BELOW, "low": {"top"}}, set())
        self.assertEqual(len(errors), 1, errors)
        self.assertIn("circle", errors[0])

    def test_the_real_table_has_no_circle(self):
        self.assertIsNone(check_layers.circle(check_layers.BELOW))


if __name__ == "__main__":
    unittest.main()
