"""Checks of the hand corrections reader: python3 -m unittest review_test (in tools/datagen)."""

import os
import tempfile
import unittest

import review


class ReviewFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write(self, name, data):
        with open(os.path.join(self.folder.name, name), "wb") as f:
            f.write(data)

    def load(self):
        return review.load(self.folder.name, shown_from=self.folder.name)

    def failure(self):
        with self.assertRaises(SystemExit) as caught:
            self.load()
        return str(caught.exception)

    def test_editor_forms_are_read(self):
        self.write("a.tsv", "\ufeff# reviewer A\r\nlike\t喜欢，像\r\n\r\ntime\t-\r\n".encode())
        self.write("b.tsv", "like\t喜欢，像\nChina\t中国\n".encode())  # same correction twice
        self.write("notes.txt", b"not read\n")
        c = self.load()
        self.assertEqual(c.meanings, {"like": "喜欢，像", "China": "中国"})
        self.assertEqual(c.removed, {"time"})
        self.assertEqual(c.origin["time"], "a.tsv:4")

    def test_every_bad_line_is_named(self):
        cases = [
            ("like\t喜---欢\n", "a.tsv:1: \"---\""),
            ("like\t喜欢\tx\n", "a.tsv:1: expected"),
            ("like\n", "a.tsv:1: expected"),
            ("like\t\n", "a.tsv:1: empty"),
            ("like\t喜\u2028欢\n", "a.tsv:1: a line break"),
            ("like\t喜\r欢\n", "a.tsv:1: a line break"),
            ("big cat\t大猫\n", "a.tsv:1: blank in the word"),
            ("\nlike\t喜欢\nlike\t-\n", "a.tsv:3: \"like\" was already corrected differently at a.tsv:2"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.write("a.tsv", text.encode())
                self.assertIn(expected, self.failure())

    def test_a_file_that_is_not_utf8_fails(self):
        self.write("a.tsv", "like\t喜欢\n".encode("gb18030"))
        self.assertIn("a.tsv: not UTF-8", self.failure())

    def test_unknown_words_fail_with_their_place(self):
        self.write("a.tsv", "like\t喜欢\nxyzzy\t-\nmarch\t三月\n".encode())
        c = self.load()
        with self.assertRaises(SystemExit) as caught:
            c.check_words({"like", "March"})
        message = str(caught.exception)
        self.assertIn("a.tsv:2: \"xyzzy\" is neither", message)
        self.assertIn("a.tsv:3: \"march\" is neither in the library nor in the ranking (it is "
                      "spelled \"March\" there)", message)
        self.assertNotIn("\"like\"", message)


if __name__ == "__main__":
    unittest.main()
