"""Checks of the exam lists' hand-written lines that need no input: python3 -m unittest exams_test."""

import os
import tempfile
import unittest

import exams


class ReviewedLines(unittest.TestCase):
    def test_lines_are_read_case_blind_and_bad_ones_name_their_place(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "exams-1.tsv"), "w", encoding="utf-8") as f:
                f.write("# comment\nCD\tn.\t光盘\nkite\tn.\t风筝\nvcd\t-\n")
            self.assertEqual(exams.load_review(folder), {
                "cd": ("CD", "n.", "光盘"), "kite": ("kite", "n.", "风筝"), "vcd": None})
            with open(os.path.join(folder, "exams-2.tsv"), "w", encoding="utf-8") as f:
                f.write("kite\tn.\t鸢\npear\tnoun\t梨\nsofa\t沙发\nmend\tv.\t \n")
            with self.assertRaises(SystemExit) as failed:
                exams.load_review(folder)
            for line in (1, 2, 3, 4):
                self.assertIn(f"exams-2.tsv:{line}", str(failed.exception))


class Plurals(unittest.TestCase):
    def test_a_plural_member_is_studied_as_its_noun(self):
        table = {"book": ("book", "n.", "书"), "city": ("city", "n.", "城市"),
                 "foot": ("foot", "n.", "脚"), "run": ("run", "v.", "跑"),
                 "box": ("box", "n.", "盒子")}
        for member, noun in [("books", "book"), ("cities", "city"), ("feet", "foot"),
                             ("boxes", "box"), ("runs", None), ("glass", None)]:
            with self.subTest(member=member):
                entry = exams.plural_base(member, table)
                self.assertEqual(entry and entry[0], noun)


if __name__ == "__main__":
    unittest.main()
