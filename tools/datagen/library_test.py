"""Checks of the ranking's word rules that need no input: python3 -m unittest library_test."""

import unittest

import library


class WordRules(unittest.TestCase):
    def test_subtitle_spellings_fold_except_proper_nouns(self):
        for stored, expected in [("Come", "come"), ("Yes", "yes"), ("John", "john"),
                                 ("China", "China"), ("english", "English"), ("May", "May"),
                                 ("I", "i"), ("FALSE", "false"), ("TV", "tv"), ("well", "well")]:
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

    def test_gaps_are_the_top_words_without_a_meaning(self):
        cleaned = ["time", "whose", "per", "water", "salad"]
        meanings = {"time": "时间", "water": "水"}
        self.assertEqual(library.gaps(cleaned, meanings, 4), ["whose", "per"])
        self.assertEqual(library.gaps(cleaned, dict(meanings, whose="谁的", per="每"), 4), [])

    def test_real_words_that_end_like_forms_stay(self):
        meanings = {"sometime": "某时", "sometimes": "有时", "train": "火车，训练",
                    "training": "训练", "cop": "警察", "copper": "铜", "complicate": "使复杂",
                    "complicated": "复杂的", "book": "书", "books": "书"}
        ranked = set(meanings)
        for word, base in [("sometimes", None), ("training", None), ("copper", None),
                           ("complicated", None), ("books", "book")]:
            with self.subTest(word=word):
                self.assertEqual(library.inflection_base(word, meanings[word], True, ranked,
                                                         meanings.get, lambda w: True), base)

    def test_a_spelling_pair_is_one_entry_under_the_british_spelling(self):
        class NoDictionary:
            @staticmethod
            def candidates(english):
                return []
        hand = {"color": "颜色", "meter": "米，仪表", "metre": "米"}
        self.assertEqual(library.paired_meaning(NoDictionary, "colour", hand), "颜色（美 color）")
        self.assertEqual(library.paired_meaning(NoDictionary, "metre", hand), "米（美 meter）")
        self.assertIsNone(library.paired_meaning(NoDictionary, "favourite", hand))
        self.assertEqual(library.paired_meaning(NoDictionary, "color", hand), "颜色")


if __name__ == "__main__":
    unittest.main()
