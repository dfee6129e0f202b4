"""Meanings corrected by hand after reading the generated library (review/*.tsv).

Every line is `word<TAB>meaning`, or `word<TAB>-` to take the word out of the library; blank
lines and lines starting with "#" are skipped. The files are UTF-8 (a byte-order mark and CR LF
line ends are accepted, as editors write them). They are read in name order and overrule every
automatic step and curated.MEANING_OVERRIDES.
"""

import glob
import os
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.join(HERE, "review")
REMOVE = "-"


class Corrections:
    def __init__(self):
        self.meanings = {}  # word -> meaning
        self.removed = set()
        self.origin = {}  # word -> "file:line", for error messages

    def __contains__(self, word):
        return word in self.meanings or word in self.removed

    def check_words(self, known):
        """Fails, naming file and line, for every corrected word the generator does not know."""
        errors = []
        for w in sorted(set(self.meanings) | self.removed, key=self.origin.get):
            if w in known:
                continue
            message = f"{self.origin[w]}: \"{w}\" is neither in the library nor in the ranking"
            # The library writes proper nouns with their capital ("march" became "March").
            other = [k for k in (w.lower(), w[:1].upper() + w[1:].lower()) if k in known]
            if other:
                message += f" (it is spelled \"{other[0]}\" there)"
            errors.append(message)
        if errors:
            raise SystemExit("bad meaning corrections:\n  " + "\n  ".join(errors))


def _problem(word, meaning):
    for text in (word, meaning):
        if any(unicodedata.category(c) in ("Cc", "Cf", "Zl", "Zp") for c in text):
            return "a line break or control character inside the line"
    if not word or not meaning:
        return "empty word or meaning"
    if "---" in word or "---" in meaning:
        return "\"---\" would split the record"
    if word != word.strip() or " " in word:
        return "blank in the word"
    return None


def load(folder=FOLDER, shown_from=None):
    """Reads every *.tsv of the folder. Any bad line fails the whole run, with file and line."""
    shown_from = shown_from or os.path.dirname(os.path.dirname(HERE))
    corrections = Corrections()
    errors = []
    for path in sorted(glob.glob(os.path.join(folder, "*.tsv"))):
        name = os.path.relpath(path, shown_from)
        with open(path, "rb") as f:
            raw = f.read()
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError as e:
            errors.append(f"{name}: not UTF-8 (byte {e.start})")
            continue
        text = text.removeprefix("\ufeff")
        for number, line in enumerate(text.split("\n"), start=1):
            line = line.removesuffix("\r")
            if not line.strip() or line.startswith("#"):
                continue
            where = f"{name}:{number}"
            fields = line.split("\t")
            if len(fields) != 2:
                errors.append(f"{where}: expected \"word<TAB>meaning\" or \"word<TAB>-\"")
                continue
            word, meaning = fields[0], fields[1].strip()
            problem = _problem(word, meaning)
            if problem:
                errors.append(f"{where}: {problem}")
                continue
            before = corrections.origin.get(word)
            if before:
                earlier = REMOVE if word in corrections.removed else corrections.meanings[word]
                if earlier != meaning:
                    errors.append(f"{where}: \"{word}\" was already corrected differently at "
                                  f"{before}")
                continue
            corrections.origin[word] = where
            if meaning == REMOVE:
                corrections.removed.add(word)
            else:
                corrections.meanings[word] = meaning
    if errors:
        raise SystemExit("bad meaning corrections:\n  " + "\n  ".join(errors))
    return corrections
