"""Inflected and irregular English forms and the word they lead to ("went" -> go, 过去式).

Irregular forms come from WordNet's exception lists; regular -s, -ed, -ing, -er and -est forms
are recognised by rule and count only when the base is a WordNet lemma of the part of speech the
ending belongs to (a plural needs a noun, "evening" is no form of the adverb "even").
"""

PLURAL = "复数"
THIRD_PERSON = "第三人称单数"
PAST = "过去式"
PARTICIPLE = "过去分词"
PAST_AND_PARTICIPLE = "过去式和过去分词"
PRESENT_PARTICIPLE = "现在分词"
COMPARATIVE = "比较级"
SUPERLATIVE = "最高级"

# The forms of "be" the exception list does not tell apart.
BE_FORMS = {"am": "第一人称单数现在式", "is": "第三人称单数现在式", "are": "复数及第二人称现在式",
            "was": "第一、三人称单数过去式", "were": "复数及第二人称过去式", "been": PARTICIPLE,
            "being": PRESENT_PARTICIPLE}
# Single irregular forms that are only the past: their participle is the base itself.
PAST_ONLY = {"ran", "came", "became", "overcame", "outran", "overran"}
# Plurals the exception list lacks.
PLURALS = {"women": "woman"}


def _n_participle(form, base):
    """shown, seen, taken, proven, done, gone: the base (or all but its last letter) plus -n."""
    if not (form.endswith("n") or form.endswith("ne")) or len(form) <= len(base):
        return False
    return form.startswith(base) or form.startswith(base[:-1])


def _vowel_pair(form, other):
    """The a of began against the u of begun: same letters but one vowel."""
    if len(form) != len(other):
        return None
    diff = [(a, b) for a, b in zip(form, other) if a != b]
    return diff[0] if len(diff) == 1 else None


def verb_labels(base, forms):
    """The label of each irregular form of one verb, e.g. go: {went: 过去式, gone: 过去分词}."""
    labels = {}
    finite = [f for f in forms if not f.endswith("ing") and f != base]
    for f in forms:
        if f.endswith("ing"):
            labels[f] = PRESENT_PARTICIPLE
        elif f.endswith("s") and f[:-1].startswith(base[:2]) and len(f) <= len(base) + 2 and \
                f not in ("was",):
            labels[f] = THIRD_PERSON
    finite = [f for f in finite if f not in labels]
    if len(finite) == 1:
        f = finite[0]
        labels[f] = (PARTICIPLE if _n_participle(f, base) else
                     PAST if f in PAST_ONLY else PAST_AND_PARTICIPLE)
        return labels
    for f in finite:
        label = None
        for other in finite:
            pair = _vowel_pair(f, other)
            if pair == ("a", "u"):
                label = PAST
            elif pair == ("u", "a"):
                label = PARTICIPLE
        if label is None:
            n_ending = f.endswith(("n", "ne"))
            others_differ = any(not o.endswith(("n", "ne")) for o in finite if o != f)
            label = PARTICIPLE if _n_participle(f, base) or (n_ending and others_differ) else PAST
        labels[f] = label
    return labels


def irregular_forms(exceptions):
    """form -> [(base, label)] from WordNet's exception lists ((pos, form) -> [bases])."""
    by_verb = {}
    for (pos, form), bases in exceptions.items():
        if pos == "verb":
            for base in bases:
                by_verb.setdefault(base, []).append(form)
    result = {}

    def add(form, base, label):
        if form != base and (base, label) not in result.get(form, []):
            result.setdefault(form, []).append((base, label))

    for form, label in BE_FORMS.items():
        add(form, "be", label)
    for form, base in PLURALS.items():
        add(form, base, PLURAL)
    for base, forms in sorted(by_verb.items()):
        if base == "be":
            continue
        for form, label in sorted(verb_labels(base, sorted(set(forms))).items()):
            add(form, base, label)
    for (pos, form), bases in sorted(exceptions.items()):
        for base in bases:
            if pos == "noun":
                add(form, base, PLURAL)
            elif pos in ("adj", "adv"):
                add(form, base, SUPERLATIVE if form.endswith("st") else COMPARATIVE)
    return result


def _stems(word, suffix):
    stem = word[:-len(suffix)]
    out = [stem]
    if suffix in ("ed", "er", "est", "ing"):
        out.append(stem + "e")  # liked, larger, making
        if len(stem) > 2 and stem[-1] == stem[-2] and stem[-1] not in "aeiouyslfz":
            out.append(stem[:-1])  # stopped, bigger, running
    return out


# Ending, what replaces it, the part of speech the base needs, and the label.
RULES = [
    ("ies", "y", "noun", PLURAL), ("ies", "y", "verb", THIRD_PERSON),
    ("es", "", "noun", PLURAL), ("es", "", "verb", THIRD_PERSON),
    ("s", "", "noun", PLURAL), ("s", "", "verb", THIRD_PERSON),
    ("ied", "y", "verb", PAST_AND_PARTICIPLE), ("ed", "", "verb", PAST_AND_PARTICIPLE),
    ("ing", "", "verb", PRESENT_PARTICIPLE),
    ("ier", "y", "adj", COMPARATIVE), ("iest", "y", "adj", SUPERLATIVE),
    ("er", "", "adj", COMPARATIVE), ("est", "", "adj", SUPERLATIVE),
]
ES_AFTER = ("s", "x", "z", "ch", "sh", "o")


def regular_forms(word, lemmas):
    """[(base, label)] for a regular form: the base must be a lemma of the ending's part of
    speech ({lemma: {"noun", "verb", ...}})."""
    found = []
    for ending, replace, pos, label in RULES:
        if not word.endswith(ending) or len(word) <= len(ending) + 1:
            continue
        if ending == "s" and word.endswith(("ss", "us", "is")):
            continue
        if ending == "es" and not word[:-2].endswith(ES_AFTER):
            continue
        if ending == "ies" or ending == "ied" or ending.startswith("ie"):
            stems = [word[:-len(ending)] + replace]
        elif ending == "s" or ending == "es":
            stems = [word[:-len(ending)]]
        else:
            stems = _stems(word, ending)
        for base in stems:
            if len(base) >= 2 and base != word and pos in lemmas.get(base, ()) and \
                    (base, label) not in found:
                found.append((base, label))
                break
    return found


def shown_meaning(label, meaning):
    """What the form means, from its base's meaning: a comparative of 好 is 更好."""
    first = meaning.replace(";", "，").replace("；", "，").split("，")[0].strip()
    if label in (COMPARATIVE, SUPERLATIVE):
        if first.endswith("的") and len(first) > 1:
            first = first[:-1]
        return ("更" if label == COMPARATIVE else "最") + first
    return meaning


def form_line(base, label, meaning):
    return f"{base} 的{label}：{shown_meaning(label, meaning)}"
