"""The graded word lists (data/graded.dat): the commonest English words, commonest first, each with
its Chinese meaning and its word classes, as "word---marks meaning" lines ("apple---n. 苹果").

The program's three graded lists are the first 1,000, 3,000 and 5,000 lines. The words and their
meanings are the mixed library's (library.py, read by hand), in the order of the same ranking,
plus the function words a learner meets first (pronouns, articles, prepositions, conjunctions,
auxiliaries and modals), which the library leaves out and which get their meaning here.

Word classes: a first guess from the meaning (a meaning ending in 的 is an adjective, in 地 an
adverb), from CC-CEDICT (a gloss "to WORD" of the Chinese word makes a verb), from the English
word's ending, and from jieba's tag of the Chinese word; then review/classes/*.tsv, written after
reading the whole list, overrules the guess (`word<TAB>marks`, such as `light<TAB>n. adj. v.`).
"""

import glob
import os
import re

import curated
import inputs
import library

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 5000

# Function words with their marks and meanings; "i" and "a" are not in the Wikipedia ranking (one
# letter) and come first, as in every word-frequency list.
FUNCTION_MEANINGS = {
    "the": ("art.", "这，那"), "a": ("art.", "一个"), "an": ("art.", "一个"),
    "i": ("pron.", "我"), "me": ("pron.", "我"), "my": ("pron.", "我的"),
    "mine": ("pron.", "我的"), "myself": ("pron.", "我自己"),
    "you": ("pron.", "你，你们"), "your": ("pron.", "你的，你们的"), "yours": ("pron.", "你的"),
    "yourself": ("pron.", "你自己"), "yourselves": ("pron.", "你们自己"),
    "he": ("pron.", "他"), "him": ("pron.", "他"), "his": ("pron.", "他的"),
    "himself": ("pron.", "他自己"), "she": ("pron.", "她"), "her": ("pron.", "她，她的"),
    "hers": ("pron.", "她的"), "herself": ("pron.", "她自己"), "it": ("pron.", "它"),
    "its": ("pron.", "它的"), "itself": ("pron.", "它自己"), "we": ("pron.", "我们"),
    "us": ("pron.", "我们"), "our": ("pron.", "我们的"), "ours": ("pron.", "我们的"),
    "ourselves": ("pron.", "我们自己"), "they": ("pron.", "他们"), "them": ("pron.", "他们"),
    "their": ("pron.", "他们的"), "theirs": ("pron.", "他们的"),
    "themselves": ("pron.", "他们自己"), "whom": ("pron.", "谁"), "oneself": ("pron.", "自己"),
    "this": ("pron.", "这，这个"), "that": ("pron. conj.", "那，那个"),
    "these": ("pron.", "这些"), "those": ("pron.", "那些"),
    "be": ("v.", "是"), "do": ("v.", "做"), "have": ("v.", "有"),
    "will": ("modal v.", "将，会"), "would": ("modal v.", "将会，愿意"),
    "shall": ("modal v.", "将"), "should": ("modal v.", "应该"),
    "can": ("modal v.", "能，可以"), "could": ("modal v.", "能，可能"),
    "might": ("modal v.", "可能"), "must": ("modal v.", "必须"),
    "ought": ("modal v.", "应该"),
    "may": ("modal v. n.", "可以，可能，五月"),
    "and": ("conj.", "和"), "or": ("conj.", "或者"), "but": ("conj.", "但是"),
    "nor": ("conj.", "也不"), "so": ("adv. conj.", "如此，所以"),
    "yet": ("adv. conj.", "还，然而"), "if": ("conj.", "如果"), "than": ("conj.", "比"),
    "as": ("prep. conj.", "作为，当…时"), "for": ("prep.", "为了，给"),
    "of": ("prep.", "…的"), "in": ("prep.", "在…里"), "on": ("prep.", "在…上"),
    "at": ("prep.", "在"), "to": ("prep.", "到，向"), "from": ("prep.", "从"),
    "by": ("prep.", "被，通过"), "with": ("prep.", "和，用"), "into": ("prep.", "进入"),
    "onto": ("prep.", "到…上"), "upon": ("prep.", "在…上"), "amongst": ("prep.", "在…之中"),
    "oh": ("interj.", "哦"), "ah": ("interj.", "啊"), "yeah": ("interj.", "是的"),
    "ok": ("interj.", "好的"), "hey": ("interj.", "嘿"), "ha": ("interj.", "哈"),
    "wow": ("interj.", "哇"), "mr": ("abbr.", "先生"), "mrs": ("abbr.", "太太"),
    "ms": ("abbr.", "女士"), "dr": ("abbr.", "博士，医生"), "tv": ("n.", "电视"),
}

# How the list writes words the ranking keeps in lower case.
SPELLING = {"i": "I", "ok": "OK", "tv": "TV", "mr": "Mr.", "mrs": "Mrs.", "ms": "Ms.",
            "dr": "Dr."}

# jieba's part-of-speech tags of a Chinese word, as the mark of the English word it translates.
TAG_MARKS = {
    "n": "n.", "nr": "n.", "ns": "n.", "nt": "n.", "nz": "n.", "nrt": "n.", "nrfg": "n.",
    "ng": "n.", "t": "n.", "tg": "n.", "s": "n.", "f": "n.", "q": "n.", "j": "n.",
    "v": "v.", "vg": "v.", "vd": "v.", "vi": "v.", "vq": "v.", "vn": "v.",
    "a": "adj.", "ag": "adj.", "an": "adj.", "ad": "adj.", "b": "adj.", "z": "adj.",
    "d": "adv.", "dg": "adv.", "df": "adv.",
    "m": "num.", "mq": "num.", "mg": "num.",
    "r": "pron.", "rr": "pron.", "rz": "pron.", "rg": "pron.",
    "p": "prep.", "c": "conj.", "e": "interj.", "y": "interj.", "o": "interj.",
}

NOUN_ENDINGS = ("tion", "sion", "ment", "ness", "ity", "ship", "ism", "ist", "ance", "ence",
                "hood", "dom", "ture", "logy", "graphy")
ADJECTIVE_ENDINGS = ("ous", "ful", "less", "able", "ible", "ive", "ical", "ic", "ary", "ish")
VERB_ENDINGS = ("ize", "ise", "ify")

MARK_ORDER = ["n.", "pron.", "v.", "modal v.", "adj.", "adv.", "num.", "prep.", "conj.",
              "art.", "interj.", "abbr."]


class Guesser:
    def __init__(self):
        self.jieba = inputs.jieba_dictionary()
        self.verb_glosses = {}  # Chinese word -> English words it glosses as "to WORD"
        for _, simp, _, senses in inputs.cedict_entries():
            for sense in senses:
                for gloss in sense.split(";"):
                    gloss = gloss.strip()
                    m = re.fullmatch(r"to ([a-z]+)(?: .*)?", gloss)
                    if m:
                        self.verb_glosses.setdefault(simp, set()).add(m.group(1))

    def mark_of(self, english, part):
        """The mark for one Chinese meaning of the English word."""
        if part.endswith("的") and len(part) > 1:
            return "adj."
        if part.endswith("地") and len(part) > 1 and english.endswith("ly"):
            return "adv."
        if english in self.verb_glosses.get(part, ()):
            return "v."
        if english.endswith("ly") and not english.endswith(("ply", "bly")) and \
                self.jieba.get(part, (0, ""))[1] in ("d", "a", "ad", "z", "b"):
            return "adv."
        tag = self.jieba.get(part, (0, ""))[1]
        mark = TAG_MARKS.get(tag)
        if english.endswith(NOUN_ENDINGS) and mark in (None, "v.", "adj."):
            return "n."
        if english.endswith(ADJECTIVE_ENDINGS) and mark in (None, "n."):
            return "adj."
        if english.endswith(VERB_ENDINGS) and mark in (None, "n."):
            return "v."
        return mark or "n."

    def marks(self, english, meaning):
        found = []
        for part in re.split(r"[，,；;]", meaning):
            part = part.strip()
            if not part:
                continue
            mark = self.mark_of(english, part)
            if mark not in found:
                found.append(mark)
        return " ".join(found)


def load_corrections(folder=os.path.join(HERE, "review", "classes")):
    """review/classes/*.tsv: word -> marks. A bad line fails the run with file and line."""
    corrections, errors = {}, []
    known = set(MARK_ORDER)
    for path in sorted(glob.glob(os.path.join(folder, "classes-*.tsv"))):
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, start=1):
                line = line.rstrip("\r\n")
                if not line.strip() or line.startswith("#"):
                    continue
                where = f"{os.path.basename(path)}:{number}"
                fields = line.split("\t")
                if len(fields) != 2:
                    errors.append(f"{where}: expected \"word<TAB>marks\"")
                    continue
                word, marks = fields
                unknown = [m for m in split_marks(marks) if m not in known]
                if unknown or not marks.strip():
                    errors.append(f"{where}: unknown marks {unknown or marks!r}")
                    continue
                if word in corrections and corrections[word] != marks:
                    errors.append(f"{where}: \"{word}\" corrected twice in different ways")
                corrections[word] = marks
    if errors:
        raise SystemExit("bad word-class corrections:\n  " + "\n  ".join(errors))
    return corrections


def split_marks(marks):
    """"modal v. adj." -> ["modal v.", "adj."]"""
    result = []
    tokens = marks.split()
    i = 0
    while i < len(tokens):
        if tokens[i] == "modal" and i + 1 < len(tokens):
            result.append("modal " + tokens[i + 1])
            i += 2
        else:
            result.append(tokens[i])
            i += 1
    return result


def build(library_entries):
    """The graded lines, commonest first, from the library's (word, meaning) pairs."""
    corrections = load_corrections()
    ranking = library.english_ranking(keep=frozenset(FUNCTION_MEANINGS))
    # The ranking spells it as the month (curated.PROPER_WORDS); the modal is the commoner word.
    ranking = ["may" if w == "May" else w for w in ranking]
    rank = {w: i for i, w in enumerate(ranking)}
    meanings = dict(library_entries)
    # One-letter words are missing from the ranking and are the commonest of all.
    first = [w for w in ("the", "i", "a") if w not in rank]
    words = first + [w for w in ranking if w in meanings or w in FUNCTION_MEANINGS]
    words += [w for w, _ in library_entries if w not in rank and w != "May"]

    # The end of the lists moves as words are given meanings, so a correction may name any word
    # of the ranking or the library; a word of neither is a typing error.
    known = set(words) | {SPELLING.get(w, w) for w in words} | set(rank) | \
        set(curated.SPELLING_PAIRS.values())
    unknown = sorted(set(corrections) - known)
    if unknown:
        raise SystemExit("word-class corrections for words outside the ranking: " +
                         " ".join(unknown))
    guesser = Guesser()
    lines = []
    for word in words[:SIZE]:
        if word in FUNCTION_MEANINGS:
            marks, meaning = FUNCTION_MEANINGS[word]
        else:
            meaning = meanings[word]
            # The American partner of a spelling pair is no meaning of its own.
            marks = guesser.marks(word, re.sub(r"（美 [^）]*）$", "", meaning))
        spelled = SPELLING.get(word, word)
        american = curated.SPELLING_PAIRS.get(word)
        marks = corrections.get(spelled, corrections.get(word, corrections.get(american, marks)))
        lines.append((spelled, marks, meaning))
    return lines
