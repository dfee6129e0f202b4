"""Checks of the ranking's word rules that need no input: python3 -m unittest library_test."""

import unittest

import library


class WordRules(unittest.TestCase):
    def test_subtitle_spellings_fold_except_proper_nouns(self):
        for stored, expected in [("Come", "come"), ("Yes", "yes"), ("John", "john"),
                                 ("China", "China"), ("english", "English"), ("May", "May"),
                                 ("I", "i"), ("TV", "TV"), ("well", "well")]:
            with self.subTest(stored=stored):
                self.assertEqual(library.spelled(stored), expected)

    def test_inflection_needs_a_base_with_a_meaning(self):
        meanings = {"thing": "东西", "come": "来", "run": "跑", "teach": "教", "big": "大",
                    "broth": "清汤", "brother": "兄弟", "running": "跑步", "teacher": "老师",
                    "bigger": "大"}
        ranked = set(meanings) | {"alway", "morn", "fath"}
        cases = [("things", "thing"), ("came", "come"), ("bigger", "big"),
                 ("always", None), ("morning", None), ("father", None), ("teacher", None),
                 ("brother", None)]
        for word, base in cases:
            with self.subTest(word=word):
                self.assertEqual(library.inflection_base(
                    word, meanings.get(word), word == "brother", ranked, meanings.get,
                    lambda w: w != "brother"), base)


if __name__ == "__main__":
    unittest.main()
