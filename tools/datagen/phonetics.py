"""The phonetics file (data/phonetics.dat): one "word---/ipa/" line per word, American
pronunciation in IPA as Chinese learners' dictionaries write it (/ˈwɔtɚ/, /ˈæpəl/), converted from
CMUdict's ARPAbet here, so that the program only looks the line up.

Stress marks stand before the stressed syllable's first consonant; the syllables are cut with the
longest onset English allows (mis-take, ex-tra). A word of one syllable has no stress mark, and a
secondary stress is marked only where learners' dictionaries mark it: before the main stress and
not right next to it (/ˌɛdʒəˈkeɪʃən/, but /ɪmˈpɔrtənt/, /təˈmeɪtoʊ/).
Of CMUdict's pronunciations the first is taken, except for the few words where learners'
dictionaries give another first (PREFERRED).
Unstressed AH is ə, stressed AH ʌ; ER is ɝ when stressed and ɚ when not. Lines are sorted by the
word's bytes, so the program can search the file without sorting it.
"""

import re

VOWELS = {
    "AA": "ɑ", "AE": "æ", "AH": "ʌ", "AO": "ɔ", "AW": "aʊ", "AY": "aɪ", "EH": "ɛ", "ER": "ɝ",
    "EY": "eɪ", "IH": "ɪ", "IY": "i", "OW": "oʊ", "OY": "ɔɪ", "UH": "ʊ", "UW": "u",
}
CONSONANTS = {
    "B": "b", "CH": "tʃ", "D": "d", "DH": "ð", "F": "f", "G": "ɡ", "HH": "h", "JH": "dʒ",
    "K": "k", "L": "l", "M": "m", "N": "n", "NG": "ŋ", "P": "p", "R": "r", "S": "s", "SH": "ʃ",
    "T": "t", "TH": "θ", "V": "v", "W": "w", "Y": "j", "Z": "z", "ZH": "ʒ",
}
# Consonant groups that may begin an English syllable (besides any single consonant but NG).
ONSETS = {tuple(o.split()) for o in """
P L|B L|K L|G L|F L|S L|P R|B R|T R|D R|K R|G R|F R|TH R|SH R|T W|D W|K W|G W|S W|TH W|
S P|S T|S K|S M|S N|S F|S P L|S P R|S T R|S K R|S K W|S K L|
P Y|B Y|K Y|G Y|F Y|V Y|M Y|HH Y|S K Y|S P Y|
""".replace("\n", "").split("|") if o.strip()}
PHONE = re.compile(r"([A-Z]+)([012]?)$")


def _legal_onset(group):
    if not group:
        return True
    if len(group) == 1:
        return group[0] != "NG"
    return tuple(group) in ONSETS


def to_ipa(arpabet):
    """'W AO1 T ER0' -> 'ˈwɔtɚ'; ValueError on a phone that is not ARPAbet."""
    phones = []
    for token in arpabet.split():
        m = PHONE.match(token)
        if not m or (m.group(1) not in VOWELS and m.group(1) not in CONSONANTS):
            raise ValueError(f"not an ARPAbet phone: {token}")
        phones.append((m.group(1), m.group(2)))
    vowels = [i for i, (p, _) in enumerate(phones) if p in VOWELS]
    # Where each syllable starts: after the previous vowel, the longest legal onset before a vowel.
    starts = [0]
    for prev, nxt in zip(vowels, vowels[1:]):
        cluster = [p for p, _ in phones[prev + 1:nxt]]
        cut = 0
        while not _legal_onset(cluster[cut:]):
            cut += 1
        starts.append(prev + 1 + cut)
    marks = {}
    stresses = [phones[v][1] for v in vowels]
    primary = stresses.index("1") if "1" in stresses else len(vowels)
    if len(vowels) > 1:
        for n, (start, stress) in enumerate(zip(starts, stresses)):
            if stress == "1":
                marks[start] = "ˈ"
            elif stress == "2" and n + 1 < primary:
                marks[start] = "ˌ"
    out = []
    for i, (phone, stress) in enumerate(phones):
        out.append(marks.get(i, ""))
        if phone in CONSONANTS:
            out.append(CONSONANTS[phone])
        elif phone == "AH" and stress == "0":
            out.append("ə")
        elif phone == "ER" and stress == "0":
            out.append("ɚ")
        elif phone == "IY" and i + 1 < len(phones) and phones[i + 1][0] == "R" and \
                i + 1 not in marks and (i + 2 == len(phones) or phones[i + 2][0] not in VOWELS):
            out.append("ɪ")  # here, near: /hɪr/, as learners' dictionaries write it
        else:
            out.append(VOWELS[phone])
    return "".join(out)


# The words whose first CMUdict pronunciation is not the one learners' dictionaries give first,
# with the number of the one they give: mostly words learned as nouns or adjectives that CMUdict
# lists first as verbs (record: /rəˈkɔrd/), and two forms of its own (/ˈæfrəkɑ/, /ˈɛvɚi/). A rule
# by word class was tried and read: it also moved the stress of effect, museum and emotion.
PREFERRED = {
    "abstract": 2, "accent": 2, "africa": 2, "concrete": 2, "costume": 2, "decade": 2,
    "discount": 2, "essay": 2, "every": 2, "impact": 2, "perfect": 2, "record": 2, "subject": 2,
    "survey": 2, "update": 2,
}


def choose(word, variants):
    """The pronunciation a learner's dictionary gives first, of CMUdict's in its order."""
    number = PREFERRED.get(word, 1)
    return variants[number - 1] if number <= len(variants) else variants[0]


def build(words, pronunciations):
    """word (lower case) -> '/ipa/' for the words CMUdict knows; pronunciations maps a word to
    CMUdict's pronunciations in its order (a single string is one)."""
    result = {}
    for word in words:
        key = word.lower()
        variants = pronunciations.get(key)
        if isinstance(variants, str):
            variants = [variants]
        if variants and key not in result:
            result[key] = "/" + to_ipa(choose(key, variants)) + "/"
    return result


def lines(table):
    return [f"{w}---{ipa}" for w, ipa in sorted(table.items(), key=lambda kv: kv[0].encode("gb18030"))]
