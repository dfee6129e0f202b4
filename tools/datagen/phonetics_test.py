"""Checks of the ARPAbet to IPA conversion: python3 -m unittest phonetics_test."""

import unittest

import phonetics


class ToIpa(unittest.TestCase):
    def test_common_words_read_as_a_learners_dictionary_writes_them(self):
        # CMUdict's phones of each word and the American transcription of a learner's dictionary.
        cases = [
            ("water", "W AO1 T ER0", "ˈwɔtɚ"),
            ("apple", "AE1 P AH0 L", "ˈæpəl"),
            ("about", "AH0 B AW1 T", "əˈbaʊt"),
            ("hotel", "HH OW0 T EH1 L", "hoʊˈtɛl"),
            ("mistake", "M IH0 S T EY1 K", "mɪˈsteɪk"),
            ("computer", "K AH0 M P Y UW1 T ER0", "kəmˈpjutɚ"),
            ("banana", "B AH0 N AE1 N AH0", "bəˈnænə"),
            ("important", "IH2 M P AO1 R T AH0 N T", "ɪmˈpɔrtənt"),
            ("teacher", "T IY1 CH ER0", "ˈtitʃɚ"),
            ("go", "G OW1", "ɡoʊ"),
            ("nurse", "N ER1 S", "nɝs"),
            ("bird", "B ER1 D", "bɝd"),
            ("better", "B EH1 T ER0", "ˈbɛtɚ"),
            ("family", "F AE1 M AH0 L IY0", "ˈfæməli"),
            ("information", "IH2 N F ER0 M EY1 SH AH0 N", "ˌɪnfɚˈmeɪʃən"),
            ("beautiful", "B Y UW1 T AH0 F AH0 L", "ˈbjutəfəl"),
            ("tomato", "T AH0 M EY1 T OW2", "təˈmeɪtoʊ"),
            ("education", "EH2 JH AH0 K EY1 SH AH0 N", "ˌɛdʒəˈkeɪʃən"),
            ("university", "Y UW2 N AH0 V ER1 S AH0 T IY0", "ˌjunəˈvɝsəti"),
            ("question", "K W EH1 S CH AH0 N", "ˈkwɛstʃən"),
            ("elephant", "EH1 L AH0 F AH0 N T", "ˈɛləfənt"),
            ("cat", "K AE1 T", "kæt"),
            ("dog", "D AO1 G", "dɔɡ"),
            ("here", "HH IY1 R", "hɪr"),
            ("yesterday", "Y EH1 S T ER0 D EY2", "ˈjɛstɚdeɪ"),
            ("tomorrow", "T AH0 M AA1 R OW2", "təˈmɑroʊ"),
            ("chocolate", "CH AO1 K L AH0 T", "ˈtʃɔklət"),
            ("vegetable", "V EH1 JH T AH0 B AH0 L", "ˈvɛdʒtəbəl"),
            ("dictionary", "D IH1 K SH AH0 N EH2 R IY0", "ˈdɪkʃənɛri"),
            ("thank", "TH AE1 NG K", "θæŋk"),
            ("mother", "M AH1 DH ER0", "ˈmʌðɚ"),
            ("father", "F AA1 DH ER0", "ˈfɑðɚ"),
            ("school", "S K UW1 L", "skul"),
            ("music", "M Y UW1 Z IH0 K", "ˈmjuzɪk"),
            ("morning", "M AO1 R N IH0 NG", "ˈmɔrnɪŋ"),
            ("girl", "G ER1 L", "ɡɝl"),
            ("house", "HH AW1 S", "haʊs"),
            ("English", "IH1 NG G L IH0 SH", "ˈɪŋɡlɪʃ"),
            ("extra", "EH1 K S T R AH0", "ˈɛkstrə"),
            ("afternoon", "AE2 F T ER0 N UW1 N", "ˌæftɚˈnun"),
        ]
        for word, arpabet, expected in cases:
            with self.subTest(word=word):
                self.assertEqual(phonetics.to_ipa(arpabet), expected)

    def test_unstressed_ah_is_schwa_where_dictionaries_write_i(self):
        # CMUdict hears the weak vowel as AH0; dictionaries also give /ˈlæŋɡwɪdʒ/, /ˈɔrɪndʒ/.
        self.assertEqual(phonetics.to_ipa("L AE1 NG G W AH0 JH"), "ˈlæŋɡwədʒ")
        self.assertEqual(phonetics.to_ipa("AO1 R AH0 N JH"), "ˈɔrəndʒ")

    def test_stress_stands_before_the_longest_legal_onset(self):
        for arpabet, expected in [("M IH0 S T EY1 K", "mɪˈsteɪk"),     # s-t begins a syllable
                                  ("AH0 T L AE1 N T IH0 K", "ətˈlæntɪk"),  # t-l does not
                                  ("IH0 N S T R AH1 K T", "ɪnˈstrʌkt"),
                                  ("S IH1 NG ER0", "ˈsɪŋɚ")]:
            with self.subTest(arpabet=arpabet):
                self.assertEqual(phonetics.to_ipa(arpabet), expected)

    def test_foreign_phones_are_refused(self):
        for bad in ("W AO1 X", "W AO7 T", "w ao1 t"):
            with self.assertRaises(ValueError):
                phonetics.to_ipa(bad)

    def test_learners_forms_are_chosen_among_cmudicts(self):
        for word, variants, expected in [
                ("record", ["R AH0 K AO1 R D", "R EH1 K ER0 D"], "/ˈrɛkɚd/"),
                ("africa", ["AE1 F R AH0 K AA0", "AE1 F R IH0 K AH0"], "/ˈæfrɪkə/"),
                ("every", ["EH1 V ER0 IY0", "EH1 V R IY0"], "/ˈɛvri/"),
                ("effect", ["IH0 F EH1 K T", "IY1 F EH0 K T"], "/ɪˈfɛkt/"),  # CMUdict's first
                ("accent", ["AE1 K S EH2 N T"], "/ˈæksɛnt/")]:  # the one there is
            with self.subTest(word=word):
                self.assertEqual(phonetics.build([word], {word: variants})[word], expected)

    def test_lines_are_sorted_by_bytes_and_carry_slashes(self):
        table = phonetics.build(["Water", "apple", "zzz"], {"water": "W AO1 T ER0",
                                                            "apple": "AE1 P AH0 L"})
        self.assertEqual(phonetics.lines(table), ["apple---/ˈæpəl/", "water---/ˈwɔtɚ/"])


if __name__ == "__main__":
    unittest.main()
