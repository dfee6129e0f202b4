#!/usr/bin/env python3
"""Reads a flash-card package with Python's own zipfile and sqlite3 and prints what it holds as
JSON, so that the tests check the package as another program reads it, not as ours wrote it."""
import hashlib
import json
import os
import re
import sqlite3
import sys
import tempfile
import zipfile


def rows(db, table):
    cursor = db.execute(f"SELECT * FROM {table} ORDER BY rowid")
    names = [d[0] for d in cursor.description]
    return [dict(zip(names, row)) for row in cursor.fetchall()]


def stripped(html):
    text = re.sub(r"\[sound:[^\]]*\]", "", html)
    text = re.sub(r"<[^>]*>", "", text)
    return (text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
            .replace("&amp;", "&"))


def main(path):
    with zipfile.ZipFile(path) as package:
        bad = package.testzip()
        names = package.namelist()
        media = json.loads(package.read("media").decode("utf-8"))
        media_sizes = {number: len(package.read(number)) for number in media}
        media_digests = {number: hashlib.sha256(package.read(number)).hexdigest()
                         for number in media}
        with tempfile.TemporaryDirectory() as folder:
            collection = os.path.join(folder, "collection.anki2")
            with open(collection, "wb") as out:
                out.write(package.read("collection.anki2"))
            db = sqlite3.connect(collection)
            integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
            tables = sorted(r[0] for r in db.execute(
                "SELECT name FROM sqlite_master WHERE type='table'"))
            col = rows(db, "col")[0]
            for key in ("conf", "models", "decks", "dconf", "tags"):
                col[key] = json.loads(col[key])
            notes = rows(db, "notes")
            for note in notes:
                note["fields"] = note["flds"].split("\x1f")
                first = stripped(note["fields"][0])
                note["csumOk"] = note["csum"] == int(hashlib.sha1(first.encode()).hexdigest()[:8], 16)
                note["sfldOk"] = note["sfld"] == first
            result = {
                "zipOk": bad is None,
                "names": names,
                "media": media,
                "mediaSizes": media_sizes,
                "mediaDigests": media_digests,
                "integrity": integrity,
                "tables": tables,
                "col": col,
                "notes": notes,
                "cards": rows(db, "cards"),
                "revlog": rows(db, "revlog"),
                "graves": rows(db, "graves"),
            }
            db.close()
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
