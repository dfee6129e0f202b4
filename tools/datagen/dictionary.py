"""Builds the offline dictionary (data/dictionary.dat) that the engine "本地词典" reads.

Two sorted indexes over one block of text, so that the program loads the file with one read and
finds a word by binary search:

    offset 0   magic b"WFDICT1\\n"
    offset 8   u32 count of Chinese keys, u32 count of English keys, u32 size of the text block
    offset 20  Chinese index, then English index: per key (u32 key offset, u32 key length,
               u32 value offset, u32 value length) into the text block, keys sorted by their bytes
    then       the text block: GB18030, values are lines joined by CR LF

All numbers are little-endian. A Chinese key is a simplified or traditional headword; its value
holds one line per CC-CEDICT entry: headword, traditional form in brackets when it differs, the
toned pinyin in square brackets, then the senses joined by "; ". An English key is a lower-case
gloss of up to four words; its value holds one line per word class, the commonest Chinese
headwords first: "n. 苹果，苹果树".
"""

import math
import re
import struct

import inputs
import library

MAGIC = b"WFDICT1\n"
# Chinese headwords kept per English key.
MEANINGS_PER_KEY = 6
MAX_KEY_WORDS = 4
# A headword this far below the best one is too rare or loose to show beside it.
WITHIN_BEST = 5.0
MAX_KEY_LENGTH = 40

# Jieba's part-of-speech tags as the marks of the word-class table.
JIEBA_CLASSES = {
    "n": "n.", "nr": "n.", "ns": "n.", "nt": "n.", "nz": "n.", "ng": "n.", "vn": "n.", "an": "n.",
    "v": "v.", "vd": "v.", "vg": "v.", "vi": "v.", "vq": "v.",
    "a": "adj.", "ad": "adj.", "ag": "adj.", "b": "adj.", "z": "adj.",
    "d": "adv.", "dg": "adv.",
    "m": "num.", "mq": "num.",
    "r": "pron.", "rr": "pron.", "rz": "pron.", "rg": "pron.",
    "p": "prep.", "c": "conj.", "e": "int.", "y": "int.", "o": "int.",
}

# Senses that only point elsewhere, and the notes that mark a sense as rare for a learner.
SKIPPED_SENSE = library.SKIPPED_SENSE
OFFENSIVE = library.OFFENSIVE
CLASSIFIER = re.compile(r"\s*\(?CL:[^;)]*\)?")
KEY = re.compile(r"[a-z][a-z' -]*[a-z]|[a-z]")


def pinyin_text(pinyin):
    """'ping2 guo3' -> 'píng guǒ'."""
    return " ".join(library.toned(s) if re.fullmatch(r"[A-Za-z:]+[0-5]", s) else s
                    for s in pinyin.split())


def english_keys(gloss):
    """The lower-case keys a gloss stands for, each with (is a verb, penalty for looseness)."""
    penalty = 0.0
    gloss = gloss.strip()
    if gloss.startswith("("):
        close = gloss.find(")")
        if close < 0:
            return []
        gloss = gloss[close + 1:].strip()
        penalty += 1.5
    if gloss.endswith(")") and "(" in gloss:
        gloss = gloss[:gloss.rindex("(")].strip()
        penalty += 0.5
    gloss = gloss.rstrip("!.").strip()
    verb = False
    if gloss.startswith("to "):
        gloss = gloss[3:]
        verb = True
        if gloss.startswith("be "):
            gloss = gloss[3:]
            verb = False
    for article in ("a ", "an ", "the "):
        if gloss.startswith(article):
            gloss = gloss[len(article):]
    key = gloss.lower()
    if not KEY.fullmatch(key) or len(key) > MAX_KEY_LENGTH or key.count(" ") >= MAX_KEY_WORDS:
        return []
    return [(key, verb, penalty)]


class Scorer:
    """How common a Chinese word is: jieba, film subtitles, books and the HSK level."""

    def __init__(self):
        self.jieba = inputs.jieba_dictionary()
        self.movie = inputs.chinese_movie_words()
        self.book = inputs.chinese_book_words()
        self.hsk = inputs.hsk_levels()
        self.readings = inputs.reading_frequencies()
        self.reading_totals = {}
        for key, count in self.readings.items():
            self.reading_totals[key[0]] = self.reading_totals.get(key[0], 0) + count

    def rare_reading(self, char, pinyin):
        """True when this reading of a character is a small share of all its readings."""
        total = self.reading_totals.get(char)
        if not total:
            return False
        return self.readings.get(char + library.toned(pinyin), 0) * 10 < total

    def frequency(self, word):
        jieba = self.jieba.get(word, (0, ""))[0]
        return (math.log10(1 + jieba) + math.log10(1 + self.movie.get(word, 0)) +
                0.5 * math.log10(1 + self.book.get(word, 0) / 1000))

    def word_class(self, word, verb, counted):
        """"to ..." glosses are verbs, senses with a classifier nouns; otherwise jieba's tag,
        which for a single character names only its commonest use and is not taken."""
        if verb:
            return "v."
        if counted:
            return "n."
        tag = self.jieba.get(word, (0, ""))[1]
        if len(word) > 1 and tag in JIEBA_CLASSES:
            return JIEBA_CLASSES[tag]
        return ""


def entry_line(trad, simp, pinyin, senses):
    head = simp if trad == simp else f"{simp}（{trad}）"
    return f"{head} [{pinyin_text(pinyin)}] {'; '.join(senses)}"


def build():
    """(chinese, english): key -> value text, both as dicts of str."""
    scorer = Scorer()
    chinese = {}
    candidates = {}  # english key -> {word: (score, class)}
    for trad, simp, pinyin, senses in inputs.cedict_entries():
        senses = [s for s in senses if s.strip()]
        if not senses or not simp:
            continue
        proper = pinyin[:1].isupper()
        line = entry_line(trad, simp, pinyin, senses)
        for key in dict.fromkeys((simp, trad)):
            # Common readings before names: a name's entry comes after the others.
            chinese.setdefault(key, []).append((proper, line))
        if any(OFFENSIVE.search(s) for s in senses):
            continue
        if len(simp) == 1 and scorer.rare_reading(simp, pinyin):
            continue
        base = 0.5 * scorer.frequency(simp)
        level = scorer.hsk.get(simp)
        if level:
            base += (7 - level) * 0.6
        if len(simp) == 1:
            base -= 1.5
        if len(simp) >= 4:
            base -= 1.0
        if proper:
            base -= 3.0
        if simp not in scorer.jieba and simp not in scorer.movie:
            base -= 3.0  # neither corpus knows it: no word a learner needs first
        for sense_at, sense in enumerate(senses):
            if SKIPPED_SENSE.search(sense):
                continue
            counted = "CL:" in sense
            sense = CLASSIFIER.sub("", sense)
            glosses = [g for g in sense.split(";") if g.strip()]
            for gloss_at, gloss in enumerate(glosses):
                for key, verb, penalty in english_keys(gloss):
                    score = base - sense_at * 1.3 - gloss_at * 0.5 - penalty
                    if len(glosses) == 1 and penalty == 0:
                        score += 1.5
                    found = candidates.setdefault(key, {})
                    if simp not in found or score > found[simp][0]:
                        found[simp] = (score, scorer.word_class(simp, verb, counted))

    chinese_values = {key: "\r\n".join(line for _, line in sorted(lines, key=lambda p: p[0]))
                      for key, lines in chinese.items()}
    english_values = {}
    for key, found in candidates.items():
        ranked = sorted(found.items(), key=lambda kv: (-kv[1][0], kv[0]))[:MEANINGS_PER_KEY]
        ranked = [r for r in ranked if r[1][0] >= ranked[0][1][0] - WITHIN_BEST]
        groups = {}
        for word, (_, cls) in ranked:
            groups.setdefault(cls, []).append(word)
        english_values[key] = "\r\n".join((f"{cls} " if cls else "") + "，".join(words)
                                          for cls, words in groups.items())
    return chinese_values, english_values


def pack(chinese, english):
    """The file's bytes; equal values are stored once."""
    blob = bytearray()
    stored = {}

    def put(text):
        data = text.encode("gb18030")
        if data not in stored:
            stored[data] = len(blob)
            blob.extend(data)
        return stored[data], len(data)

    def index(table):
        rows = []
        for key_bytes, value in sorted((k.encode("gb18030"), v) for k, v in table.items()):
            key_at = len(blob)
            blob.extend(key_bytes)
            value_at, value_len = put(value)
            rows.append(struct.pack("<IIII", key_at, len(key_bytes), value_at, value_len))
        return b"".join(rows)

    zh = index(chinese)
    en = index(english)
    header = MAGIC + struct.pack("<III", len(chinese), len(english), len(blob))
    return header + zh + en + bytes(blob)


def write(path):
    chinese, english = build()
    data = pack(chinese, english)
    with open(path, "wb") as f:
        f.write(data)
    return {"chinese": len(chinese), "english": len(english), "bytes": len(data)}
