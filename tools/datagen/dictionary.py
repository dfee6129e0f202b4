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

import inflections
import inputs
import library
from graded import split_marks

MAGIC = b"WFDICT1\n"
# Chinese headwords kept per English key.
MEANINGS_PER_KEY = 6
MAX_KEY_WORDS = 4
# A headword this far below the best one is too rare or loose to show beside it.
WITHIN_BEST = 5.0
MAX_KEY_LENGTH = 40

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

    def rare(self, word):
        """Rare or literary in modern Chinese: 怹, 亓, 俞 and words neither corpus uses much."""
        jieba = self.jieba.get(word, (0, ""))[0]
        movie = self.movie.get(word, 0)
        if jieba < 100 and movie < 20:
            return True
        return len(word) == 1 and jieba < 1000 and movie < 50


# WordNet's parts of speech as marks of the word-class table.
WORDNET_MARKS = {"noun": "n.", "verb": "v.", "adj": "adj.", "adv": "adv."}
# Marks of words whose CC-CEDICT inversions are literary or far-fetched (he -> 怹, her -> 亓): the
# learner's meaning alone answers them.
CLOSED_CLASSES = {"pron.", "art.", "prep.", "conj.", "modal v.", "interj.", "abbr."}
# Further CC-CEDICT headwords after the learner's meaning.
EXTRA_AFTER_LEARNER = 3
# How far below the reviewed meaning's own score, and above which score, a further one may be.
EXTRA_WITHIN = 2.5
EXTRA_FLOOR = 4.0


def english_class(key, verb, counted, lemmas):
    """A candidate's class from the English side: "to ..." glosses are verbs, senses with a
    classifier nouns, otherwise WordNet's part of speech when the word has only one."""
    if verb:
        return "v."
    if counted:
        return "n."
    parts = lemmas.get(key, ())
    if len(parts) == 1:
        return WORDNET_MARKS[next(iter(parts))]
    return ""


def english_marks(word, guessed, lemmas):
    """The guessed marks that WordNet's parts of speech of the word confirm; WordNet's own when it
    confirms none; the guess for a word WordNet does not know."""
    parts = lemmas.get(word)
    if not parts:
        return guessed
    allowed = [WORDNET_MARKS[p] for p in ("noun", "verb", "adj", "adv") if p in parts]
    kept = [m for m in split_marks(guessed) if m in allowed]
    return " ".join(kept or allowed)


def learner_senses(graded_lines, library_lines, guess, lemmas=None):
    """key -> (marks, meaning) of the reviewed lists: graded.dat's "word---marks meaning" lines,
    then tt.dat's words that graded.dat lacks, with the marks guess(word, meaning) gives as far
    as WordNet's parts of speech of the word allow them (hypothesis: no conj. from 假说's tag)."""
    result = {}
    for line in graded_lines:
        word, _, rest = line.partition("---")
        m = re.match(r"((?:(?:modal )?[a-z]+\. )+)(.*)", rest)
        if m:
            result.setdefault(word.lower().rstrip("."), (m.group(1).strip(), m.group(2)))
    for line in library_lines:
        word, _, meaning = line.partition("---")
        key = word.lower()
        if key not in result and meaning:
            result[key] = (english_marks(key, guess(key, meaning), lemmas or {}), meaning)
    return result


def form_lines(forms, irregular, learner, answer_of):
    """The lines that lead a form to its base ("go 的过去式：去，走"), each base with an answer in
    the class the form belongs to; an -s form of a reviewed base only in a class its marks allow
    (makes: no plural of make)."""
    lines = []
    for base, label in forms:
        need = LABEL_CLASSES.get(label)
        if base in learner and label in (inflections.PLURAL, inflections.THIRD_PERSON):
            # An -s is a plural or a verb's; the reviewed marks tell which (leaves: of leaf, and
            # of the verb leave, not of a noun leave).
            if need not in split_marks(learner[base][0]):
                continue
        meaning = answer_of(base, need)
        if not meaning:
            continue
        line = inflections.form_line(base, label, meaning)
        if line not in lines:
            lines.append(line)
    return lines[:3]


VERB_LABELS = {inflections.THIRD_PERSON, inflections.PAST, inflections.PARTICIPLE,
               inflections.PAST_AND_PARTICIPLE, inflections.PRESENT_PARTICIPLE}
LABEL_CLASSES = {inflections.PLURAL: "n.", inflections.THIRD_PERSON: "v.", inflections.PAST: "v.",
                 inflections.PARTICIPLE: "v.", inflections.PAST_AND_PARTICIPLE: "v.",
                 inflections.PRESENT_PARTICIPLE: "v.", inflections.COMPARATIVE: "adj.",
                 inflections.SUPERLATIVE: "adj."}


def english_value(learner_line, forms, candidates):
    """The answer for an English key, most useful first: the reviewed meaning of a word of the
    lists (left: 左边), then the base a form leads to (leave 的过去式), then CC-CEDICT's senses
    (saw: see 的过去式 first, then 锯)."""
    return ([learner_line] if learner_line else []) + forms + candidates




def entry_line(trad, simp, pinyin, senses):
    head = simp if trad == simp else f"{simp}（{trad}）"
    return f"{head} [{pinyin_text(pinyin)}] {'; '.join(senses)}"


def build(graded_lines=(), library_lines=(), guess=lambda word, meaning: ""):
    """(chinese, english): key -> value text, both as dicts of str. graded_lines and
    library_lines are the reviewed lists' "word---..." lines, whose words answer first."""
    scorer = Scorer()
    lemmas = inputs.wordnet_lemmas()
    learner = learner_senses(graded_lines, library_lines, guess, lemmas)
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
                if re.fullmatch(r"\s*[A-Z]{2,}\s*", gloss):
                    continue  # an abbreviation (LED) is no English word (led)
                for key, verb, penalty in english_keys(gloss):
                    score = base - sense_at * 1.3 - gloss_at * 0.5 - penalty
                    if len(glosses) == 1 and penalty == 0:
                        score += 1.5
                    found = candidates.setdefault(key, {})
                    if simp not in found or score > found[simp][0]:
                        found[simp] = (score, english_class(key, verb, counted, lemmas))

    chinese_values = {key: "\r\n".join(line for _, line in sorted(lines, key=lambda p: p[0]))
                      for key, lines in chinese.items()}
    def ranked_candidates(key, limit, exclude="", fallback_rare=True):
        found = candidates.get(key, {})
        ranked = sorted(found.items(), key=lambda kv: (-kv[1][0], kv[0]))
        if not ranked:
            return []
        best = ranked[0][1][0]
        ranked = [r for r in ranked if r[1][0] >= best - WITHIN_BEST and r[0] not in exclude]
        # Rare characters never; rare words only when nothing common is left.
        ranked = [r for r in ranked if not (len(r[0]) == 1 and scorer.rare(r[0]))]
        common = [r for r in ranked if not scorer.rare(r[0])]
        return (common or ([] if fallback_rare is False else ranked))[:limit]

    def grouped(ranked):
        groups = {}
        for word, (_, cls) in ranked:
            groups.setdefault(cls, []).append(word)
        return [(f"{cls} " if cls else "") + "，".join(words) for cls, words in groups.items()]

    def learner_line(key):
        if key not in learner:
            return None
        marks, meaning = learner[key]
        return f"{marks} {meaning}" if marks else meaning

    def extra_candidates(key):
        """CC-CEDICT's further headwords for a reviewed word: only where the inversion finds the
        reviewed meaning itself, and only those about as common as it (human gets no 人性)."""
        marks, meaning = learner[key]
        if any(m in CLOSED_CLASSES for m in split_marks(marks)):
            return []
        found = candidates.get(key, {})
        anchors = [found[w][0] for w in re.split(r"[，,；;]", meaning) if w in found]
        if not anchors:
            return []
        floor = max(max(anchors) - EXTRA_WITHIN, EXTRA_FLOOR)
        ranked = sorted(found.items(), key=lambda kv: (-kv[1][0], kv[0]))
        return [r for r in ranked if r[1][0] >= floor and r[0] not in meaning and
                not scorer.rare(r[0])][:EXTRA_AFTER_LEARNER]

    def own_lines(key):
        line = learner_line(key)
        if line is None:
            return [], grouped(ranked_candidates(key, MEANINGS_PER_KEY))
        return [line], grouped(extra_candidates(key))

    def answer_of(base, mark):
        """The base's meaning in the class of the form: the reviewed one when its marks have
        that class (or it has no other), else CC-CEDICT's line of that class (wound: 缠绕, not
        风)."""
        if base in learner:
            marks = split_marks(learner[base][0])
            if mark in marks or base == "be" or not mark:
                meaning = learner[base][1]
                parts = [p for p in re.split(r"[，,；;]", meaning) if guess(base, p) == mark]
                return "，".join(parts) if len(marks) > 1 and parts else meaning
        found = candidates.get(base, {})
        of_class = sorted((-score, w) for w, (score, cls) in found.items()
                          if cls == mark and not scorer.rare(w))
        if mark and of_class:
            return "，".join(w for _, w in of_class[:2])
        if base in learner:
            # The reviewed meaning is of another class (longing: 长 is no verb).
            return None if mark else learner[base][1]
        # A line of another class is no meaning of the form (mugging: 茶杯 is no verb); a verb
        # sense always has its class, from the gloss "to ...".
        for line in grouped(ranked_candidates(base, MEANINGS_PER_KEY)):
            if not re.match(r"[a-z]+\. ", line) and mark != "v.":
                return line
        return None

    irregular = inflections.irregular_forms(inputs.wordnet_exceptions())
    words = set(candidates) | set(learner) | set(irregular)
    for word in inputs.subtitle_counts():
        word = word.lower()
        if word.isalpha() and word.isascii():
            words.add(word)
    lower_words = {w for w in inputs.subtitle_counts() if w.islower()}
    english_values = {}
    for key in sorted(words):
        learner_own, extra = own_lines(key)
        own = learner_own[0] if learner_own else None
        regular = inflections.regular_forms(key, lemmas)
        if any(label in VERB_LABELS for _, label in irregular.get(key, [])):
            # The exception list knows the verb's forms: dying is of die, not of dye.
            regular = [(b, l) for b, l in regular if l not in VERB_LABELS]
        if key in lemmas:
            # A word of its own is no comparative (buffer: no buff + er).
            regular = [(b, l) for b, l in regular
                       if l not in (inflections.COMPARATIVE, inflections.SUPERLATIVE)]
        if own is not None:
            # A reviewed word is a regular form only of a reviewed base (gas: no plural of ga).
            regular = [(b, l) for b, l in regular if b in learner]
        # A base written with a capital letter in the subtitles is a name (roberts, greeks).
        regular = [(b, l) for b, l in regular if b in learner or b in lower_words]
        forms = irregular.get(key, []) + [f for f in regular if f not in irregular.get(key, [])]
        if own is not None and any(m in CLOSED_CLASSES for m in split_marks(learner[key][0])):
            forms = []  # might is a modal of its own, no past of may
        lines = form_lines(forms, irregular.get(key, []), learner, answer_of)
        if lines and own is None:
            # A form with a base needs no rare word of its own (friends: no 三朋四友).
            extra = grouped(ranked_candidates(key, MEANINGS_PER_KEY, fallback_rare=False))
        value = english_value(own, lines, extra)
        if value:
            english_values[key] = "\r\n".join(value)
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


def write(path, graded_lines=(), library_lines=(), guess=lambda word, meaning: ""):
    chinese, english = build(graded_lines, library_lines, guess)
    data = pack(chinese, english)
    with open(path, "wb") as f:
        f.write(data)
    return {"chinese": len(chinese), "english": len(english), "bytes": len(data),
            "english_values": english}
