"""Checks of the graded lists' word-class rules that need no input: python3 -m unittest graded_test."""

import os
import tempfile
import unittest

import graded


class WordClasses(unittest.TestCase):
    def test_a_mark_with_a_blank_is_one_mark(self):
        self.assertEqual(graded.split_marks("modal v. adj."), ["modal v.", "adj."])
        self.assertEqual(graded.split_marks("n. v."), ["n.", "v."])

    def test_corrections_refuse_unknown_marks_and_contradictions(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "classes-1.tsv"), "w", encoding="utf-8") as f:
                f.write("# comment\nlight\tn. adj.\ncan\tmodal v.\n")
            self.assertEqual(graded.load_corrections(folder),
                             {"light": "n. adj.", "can": "modal v."})
            with open(os.path.join(folder, "classes-2.tsv"), "w", encoding="utf-8") as f:
                f.write("light\tv.\nrun\tverb\n")
            with self.assertRaises(SystemExit) as failed:
                graded.load_corrections(folder)
            self.assertIn("classes-2.tsv:1", str(failed.exception))
            self.assertIn("classes-2.tsv:2", str(failed.exception))


if __name__ == "__main__":
    unittest.main()
