"""The exam word lists (data/exam-*.dat): the words of the exams Chinese learners study for, each
with a meaning and word classes of our own, commonest first, as "word---marks meaning" lines like
graded.dat's.

Membership is ECDICT's exam tags and nothing else of it (inputs.ecdict_exam_words). The meaning of
a word comes from what was read by hand: review/exams/*.tsv first (`word<TAB>marks<TAB>meaning`,
or `word<TAB>-` to leave a member out), then graded.dat, then tt.dat (marks corrected in
review/classes/). A list ships only when every member has such a meaning: a word without one is
never written. For the lists that do not ship yet, the run prints how many lines still need
writing and how many of them CC-CEDICT's candidates would answer. ECDICT's first sense serves only
as a signal: a line whose meaning shares no character with it is counted for reading again.
"""

import glob
import os
import re

import curated
import graded
import inputs
import library

HERE = os.path.dirname(os.path.abspath(__file__))
REVIEW = os.path.join(HERE, "review", "exams")

# (list name, ECDICT tag, file under data/), in the order the program offers them.
LISTS = [
    ("中考词汇", "zk", "exam-zk.dat"),
    ("高考词汇", "gk", "exam-gk.dat"),
    ("大学英语四级词汇", "cet4", "exam-cet4.dat"),
    ("大学英语六级词汇", "cet6", "exam-cet6.dat"),
    ("考研英语词汇", "ky", "exam-ky.dat"),
    ("雅思词汇", "ielts", "exam-ielts.dat"),
    ("托福词汇", "toefl", "exam-toefl.dat"),
    ("GRE词汇", "gre", "exam-gre.dat"),
]
# The lists whose every line has been read (all eight); a list taken out of here is built and
# counted, not written.
SHIPPED = {tag for _, tag, _ in LISTS}

WORD = re.compile(r"[A-Za-z][A-Za-z'-]*[A-Za-z]|[A-Za-z]")
CHINESE = re.compile(r"[\u3400-\u9fff]")


def load_review(folder=REVIEW):
    """review/exams/*.tsv: lower-case word -> (word as written there, marks, meaning), or None for
    a member left out. A bad line fails the run with its file and line."""
    known = set(graded.MARK_ORDER)
    result, errors = {}, []
    for path in sorted(glob.glob(os.path.join(folder, "*.tsv"))):
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, start=1):
                line = line.rstrip("\r\n")
                if not line.strip() or line.startswith("#"):
                    continue
                where = f"{os.path.basename(path)}:{number}"
                fields = line.split("\t")
                if len(fields) == 2 and fields[1] == "-":
                    entry = None
                elif len(fields) == 3 and fields[2].strip() and "---" not in fields[2]:
                    marks = graded.split_marks(fields[1])
                    if not marks or any(m not in known for m in marks):
                        errors.append(f"{where}: unknown marks {fields[1]!r}")
                        continue
                    entry = (fields[0], fields[1], fields[2].strip())
                else:
                    errors.append(f"{where}: expected \"word<TAB>marks<TAB>meaning\" or "
                                  f"\"word<TAB>-\"")
                    continue
                word = fields[0].lower()
                if word in result and result[word] != entry:
                    errors.append(f"{where}: \"{word}\" given twice in different ways")
                result[word] = entry
    if errors:
        raise SystemExit("bad exam-list lines:\n  " + "\n  ".join(errors))
    return result


def reviewed_meanings(graded_lines, library_lines, marks_of):
    """lower-case word -> (word as the lists write it, marks, meaning) from graded.dat, then tt.dat.
    The American partner of a British spelling leads to the British entry (color -> colour)."""
    table = {}
    for line in graded_lines:
        word, _, rest = line.partition("---")
        parts = rest.split(" ")
        marks = " ".join(p for p in parts[:-1])
        table.setdefault(word.lower().rstrip("."), (word, marks, parts[-1]))
    for line in library_lines:
        word, _, meaning = line.partition("---")
        table.setdefault(word.lower(), (word, marks_of(word, meaning), meaning))
    for british, american in curated.SPELLING_PAIRS.items():
        if british in table:
            table.setdefault(american, table[british])
    return table


def plural_base(word, table):
    """The entry of the noun a plural stands for (books: book, feet: foot), when the lists hold
    it; the lists teach the noun, so a plural member is studied as its noun."""
    base = library.IRREGULAR.get(word)
    candidates = [base] if base else []
    if word.endswith("ies"):
        candidates.append(word[:-3] + "y")
    if word.endswith("es"):
        candidates.append(word[:-2])
    if word.endswith("s") and not word.endswith("ss"):
        candidates.append(word[:-1])
    for candidate in candidates:
        entry = table.get(candidate)
        if entry and "n." in graded.split_marks(entry[1]):
            return entry
    return None


def build(graded_lines, library_lines, marks_of, automatic=None):
    """Returns {tag: (lines, report)}: lines are (word, marks, meaning), commonest first; the
    report counts what is left out and what still needs writing."""
    ecdict = inputs.ecdict_exam_words()
    review = load_review()
    table = reviewed_meanings(graded_lines, library_lines, marks_of)
    ranking = library.english_ranking(keep=frozenset(graded.FUNCTION_MEANINGS))
    rank = {w.lower(): i for i, w in enumerate(ranking)}
    subtitles = library.subtitle_ranks()
    sub_rank = {w.lower(): r for w, r in subtitles.items()}

    british = {american: b for b, american in curated.SPELLING_PAIRS.items()}

    def order(word):
        key = british.get(word.lower(), word.lower())
        if key in ("the", "i", "a"):
            return (0, -1, key)  # one letter or first: the ranking lacks them
        if key in rank:
            return (0, rank[key], key)
        return (1, sub_rank.get(key, 10 ** 9), key)

    unknown = sorted(w for w in review if w not in {m.lower() for m in ecdict})
    if unknown:
        raise SystemExit("review/exams names words of no exam list: " + " ".join(unknown))
    results = {}
    for _, tag, _ in LISTS:
        members = sorted((w for w, (tags, _) in ecdict.items() if tag in tags), key=order)
        lines, seen = [], set()
        report = {"members": len(members), "phrases": 0, "left_out": 0, "missing": [],
                  "automatic": 0, "flagged": []}
        for member in members:
            if not WORD.fullmatch(member):
                report["phrases"] += 1  # "account for", "B.C.": no single word to study
                continue
            word = member.lower() if member.isupper() and len(member) > 1 else member
            if word.lower() in review:
                entry = review[word.lower()]
                if entry is None:
                    report["left_out"] += 1
                    continue
            else:
                entry = table.get(word.lower()) or plural_base(word.lower(), table)
            if entry is None:
                report["missing"].append(word)
                if automatic and automatic(word):
                    report["automatic"] += 1
                continue
            if entry[0].lower() in seen:
                continue  # May and may, color and colour: one line
            seen.add(entry[0].lower())
            lines.append(entry)
            first = ecdict[member][1]
            if CHINESE.search(first) and not set(CHINESE.findall(entry[2])) & \
                    set(CHINESE.findall(first)):
                report["flagged"].append(entry[0])
        # A plural member stands where its noun does.
        lines.sort(key=lambda entry: order(entry[0]))
        results[tag] = (lines, report)
    return results
