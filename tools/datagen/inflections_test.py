"""Checks of the form rules and of the order of an English answer that need no input:
python3 -m unittest inflections_test."""

import unittest

import dictionary
import inflections as inf

LEMMAS = {"make": {"noun", "verb"}, "game": {"noun", "verb"}, "box": {"noun", "verb"},
          "study": {"noun", "verb"}, "stop": {"noun", "verb"}, "like": {"verb", "adj"},
          "run": {"noun", "verb"}, "big": {"adj"}, "large": {"adj"}, "happy": {"adj"},
          "even": {"adj", "adv", "verb"}, "news": {"noun"}, "new": {"adj"}, "teach": {"verb"},
          "sometime": {"adj", "adv"}, "bus": {"noun"}, "watch": {"noun", "verb"}}


class Forms(unittest.TestCase):
    def test_irregular_verbs_tell_the_past_from_the_participle(self):
        for base, forms, expected in [
                ("go", ["went", "gone"], {"went": inf.PAST, "gone": inf.PARTICIPLE}),
                ("begin", ["began", "begun"], {"began": inf.PAST, "begun": inf.PARTICIPLE}),
                ("buy", ["bought"], {"bought": inf.PAST_AND_PARTICIPLE}),
                ("run", ["ran"], {"ran": inf.PAST}),
                ("show", ["shown"], {"shown": inf.PARTICIPLE}),
                ("win", ["won"], {"won": inf.PAST_AND_PARTICIPLE}),
                ("lie", ["lain", "lay", "lying"],
                 {"lay": inf.PAST, "lain": inf.PARTICIPLE, "lying": inf.PRESENT_PARTICIPLE}),
                ("do", ["did", "done"], {"did": inf.PAST, "done": inf.PARTICIPLE})]:
            with self.subTest(base=base):
                self.assertEqual(inf.verb_labels(base, forms), expected)

    def test_exception_lists_give_every_kind_of_form(self):
        forms = inf.irregular_forms({("verb", "went"): ["go"], ("verb", "gone"): ["go"],
                                     ("noun", "mice"): ["mouse"],
                                     ("adj", "better"): ["good", "well"],
                                     ("adj", "best"): ["good"], ("noun", "is"): ["is"]})
        self.assertEqual(forms["went"], [("go", inf.PAST)])
        self.assertEqual(forms["mice"], [("mouse", inf.PLURAL)])
        self.assertEqual(forms["better"], [("good", inf.COMPARATIVE), ("well", inf.COMPARATIVE)])
        self.assertEqual(forms["best"], [("good", inf.SUPERLATIVE)])
        self.assertEqual(forms["are"], [("be", inf.BE_FORMS["are"])])
        self.assertEqual(forms["is"], [("be", inf.BE_FORMS["is"])])  # never a form of itself
        self.assertEqual(forms["women"], [("woman", inf.PLURAL)])

    def test_regular_forms_need_a_lemma_of_the_endings_part_of_speech(self):
        for word, expected in [
                ("makes", [("make", inf.PLURAL), ("make", inf.THIRD_PERSON)]),
                ("boxes", [("box", inf.PLURAL), ("box", inf.THIRD_PERSON)]),
                ("watches", [("watch", inf.PLURAL), ("watch", inf.THIRD_PERSON)]),
                ("studied", [("study", inf.PAST_AND_PARTICIPLE)]),
                ("stopped", [("stop", inf.PAST_AND_PARTICIPLE)]),
                ("liked", [("like", inf.PAST_AND_PARTICIPLE)]),
                ("running", [("run", inf.PRESENT_PARTICIPLE)]),
                ("bigger", [("big", inf.COMPARATIVE)]), ("larger", [("large", inf.COMPARATIVE)]),
                ("happiest", [("happy", inf.SUPERLATIVE)]),
                ("evening", [("even", inf.PRESENT_PARTICIPLE)]),  # kept out by the dictionary
                ("news", []), ("sometimes", []), ("bus", []), ("teacher", [])]:
            with self.subTest(word=word):
                self.assertEqual(inf.regular_forms(word, LEMMAS), expected)

    def test_comparatives_mean_more_of_the_base(self):
        self.assertEqual(inf.form_line("good", inf.COMPARATIVE, "好"), "good 的比较级：更好")
        self.assertEqual(inf.form_line("big", inf.SUPERLATIVE, "大的，巨大"), "big 的最高级：最大")
        self.assertEqual(inf.form_line("go", inf.PAST, "去，走"), "go 的过去式：去，走")


class SenseOrder(unittest.TestCase):
    def test_the_reviewed_meaning_then_the_base_then_cedict(self):
        self.assertEqual(dictionary.english_value(None, ["go 的过去式：去"], []),
                         ["go 的过去式：去"])
        self.assertEqual(dictionary.english_value(None, ["see 的过去式：看见"], ["n. 锯"]),
                         ["see 的过去式：看见", "n. 锯"])
        self.assertEqual(dictionary.english_value("n. 左边", ["leave 的过去式和过去分词：离开"],
                                                  ["剩"]),
                         ["n. 左边", "leave 的过去式和过去分词：离开", "剩"])

    def test_reviewed_lines_keep_their_marks_and_tt_words_get_guessed_ones(self):
        senses = dictionary.learner_senses(["he---pron. 他", "can---modal v. 能，可以",
                                            "Mr.---abbr. 先生"],
                                           ["he---他", "apple---苹果"],
                                           lambda word, meaning: "n.")
        self.assertEqual(senses["he"], ("pron.", "他"))
        self.assertEqual(senses["can"], ("modal v.", "能，可以"))
        self.assertEqual(senses["mr"], ("abbr.", "先生"))
        self.assertEqual(senses["apple"], ("n.", "苹果"))

    def test_guessed_marks_must_be_wordnets(self):
        lemmas = {"hypothesis": {"noun"}, "light": {"noun", "verb", "adj"}}
        self.assertEqual(dictionary.english_marks("hypothesis", "conj.", lemmas), "n.")
        self.assertEqual(dictionary.english_marks("light", "n. adv.", lemmas), "n.")
        self.assertEqual(dictionary.english_marks("okay", "interj.", lemmas), "interj.")

    def test_classes_come_from_the_english_side(self):
        lemmas = {"hypothesis": {"noun"}, "saw": {"noun", "verb"}}
        self.assertEqual(dictionary.english_class("hypothesis", False, False, lemmas), "n.")
        self.assertEqual(dictionary.english_class("saw", False, False, lemmas), "")
        self.assertEqual(dictionary.english_class("saw", True, False, lemmas), "v.")


if __name__ == "__main__":
    unittest.main()
