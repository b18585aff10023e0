#!/usr/bin/env python3
"""Reads screenshots of right-to-left windows with tesseract and checks the order of their words.

Each screenshot is enlarged and read word by word (`tesseract ... tsv`). A caption of the language's
catalogue whose words (two or more, each found once) stand on one line the OCR read is checked:
its words must stand from the right in the order they are written, a run of Latin words ("Zaro
Download", "FTP") left to right inside the line. Prints one row per caption checked and a summary;
exits 1 when a caption's words stand out of order.

    python3 scripts/ocr_word_order.py <folder of screenshots> [language] [stem ...]

The screenshots are the layout test's (`build-test/windows/main/artefacts/languages`, written by
`Shipped/TranslatedLayouts.EveryWindowShowsItsTextsWhole/ar`); by default those of Options, Download
File Info, the progress window and Download complete. Tesseract reads Arabic ("ara"); it has no
Hebrew model here.
"""
import csv
import io
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT_STEMS = ["options", "file-info", "progress", "complete"]
OCR_LANGUAGES = {"ar": "ara+eng"}
SCALE = 3  # the UI's 13 px text is below what the models read well
# What stands round a word, the direction marks the OCR writes at some words' ends too.
PUNCTUATION = ".,:;!?()[]\"'«»…،؛؟\u200e\u200f"


def catalogue_texts(language):
    """The translations of the language's catalogue, as shown (access-key markers gone)."""
    out = []
    for line in (ROOT / "i18n" / "catalogues" / f"{language}.tsv").read_text(encoding="utf-8").splitlines():
        if line.startswith(("@", "#")):
            continue
        parts = line.split("\t")
        if len(parts) < 3:
            continue
        out.append(re.sub(r"&(.)", r"\1", parts[2]))
    return out


def words_of(text):
    """The caption's words without the punctuation round them, its placeholders ("{name}") left out."""
    out = []
    for raw in text.split():
        if "{" in raw:
            continue
        word = raw.strip(PUNCTUATION)
        if word:
            out.append(word)
    return out


def latin(word):
    return bool(re.search(r"[A-Za-z]", word)) and not re.search(r"[\u0590-\u08FF]", word)


def right_to_left_ranks(words):
    """Each word's place from the right in a right-to-left line: a run of Latin words (with the
    numbers that follow them: "Manifest 2") keeps its own order, left to right, inside the line."""
    runs, run = [], []
    for i, w in enumerate(words):
        if latin(w) or (run and re.fullmatch(r"[0-9.,]+", w)):
            run.append(i)
            continue
        if run:
            runs.append(run)
            run = []
        runs.append([i])
    if run:
        runs.append(run)
    ranks = [0] * len(words)
    place = 0
    for r in runs:
        # A Latin run stands as a block read left to right: from the right its last word comes first.
        for i in reversed(r):
            ranks[i] = place
            place += 1
    return ranks


def ocr_lines(image, ocr_language):
    """The words the OCR read, grouped by line: [(text, left, right)]."""
    with tempfile.TemporaryDirectory(prefix="ocr-order-") as tmp:
        big = pathlib.Path(tmp) / "big.png"
        subprocess.run(["convert", str(image), "-resize", f"{SCALE * 100}%", str(big)], check=True)
        tsv = subprocess.run(["tesseract", str(big), "-", "-l", ocr_language, "--psm", "3", "tsv"],
                             check=True, capture_output=True, text=True).stdout
    lines = {}
    for row in csv.DictReader(io.StringIO(tsv), delimiter="\t", quoting=csv.QUOTE_NONE):
        text = (row.get("text") or "").strip()
        if row.get("level") != "5" or not text:
            continue
        key = (row["block_num"], row["par_num"], row["line_num"])
        left = int(row["left"]) // SCALE
        lines.setdefault(key, []).append((text.strip(PUNCTUATION), left, left + int(row["width"]) // SCALE))
    return list(lines.values())


def check(image, captions, ocr_language):
    rows, faults = [], 0
    candidates = [(c, words_of(c)) for c in captions]
    candidates = [(c, w) for c, w in candidates if len(w) >= 2 and len(set(w)) == len(w)]
    for line in ocr_lines(image, ocr_language):
        texts = [t for t, _, _ in line]
        # The caption this line shows: the one most of whose words it holds, each once (at least
        # three of them, or both of two: two words of three may be two captions' on one line).
        best = None
        for caption, words in candidates:
            found = [i for i, w in enumerate(words) if texts.count(w) == 1]
            if len(found) < max(2 if len(words) == 2 else 3, (len(words) * 2 + 2) // 3):
                continue
            score = (len(found), len(found) / len(words))
            if best is None or score > best[0]:
                best = (score, caption, words, found)
        if best is None:
            continue
        _, caption, words, found = best
        ranks = right_to_left_ranks(words)
        # A line's last word may get a box reaching to the line's other end: its left edge holds.
        at = {t: l for t, l, _ in line}
        # From the right: each found word's left edge left of the one before it.
        ordered = sorted(found, key=lambda i: ranks[i])
        lefts = [at[words[i]] for i in ordered]
        good = all(lefts[k] > lefts[k + 1] for k in range(len(lefts) - 1))
        faults += 0 if good else 1
        shown = " | ".join(f"{words[i]}@{at[words[i]]}" for i in ordered)
        rows.append(f"{'ok   ' if good else 'WRONG'} {image.name}: \"{caption}\" ({len(found)}/{len(words)} words)"
                    f" from the right: {shown}")
    return rows, faults


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    folder = pathlib.Path(sys.argv[1])
    language = sys.argv[2] if len(sys.argv) > 2 else "ar"
    stems = sys.argv[3:] or DEFAULT_STEMS
    if language not in OCR_LANGUAGES:
        print(f"no OCR model for {language} (tesseract here reads: {', '.join(OCR_LANGUAGES)})")
        return 2
    captions = sorted(set(catalogue_texts(language)), key=len, reverse=True)
    images = sorted(p for p in folder.glob(f"{language}-*.png")
                    if any(p.stem == f"{language}-{s}" or p.stem.startswith(f"{language}-{s}-") for s in stems))
    if not images:
        print(f"no screenshots {language}-<{'|'.join(stems)}>*.png in {folder}")
        return 2
    total, faults = 0, 0
    for image in images:
        rows, wrong = check(image, captions, OCR_LANGUAGES[language])
        for row in rows:
            print(row)
        if not rows:
            print(f"-     {image.name}: no caption of two words or more read whole enough")
        total += len(rows)
        faults += wrong
    print(f"{total} captions checked in {len(images)} screenshots, {faults} out of order")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
