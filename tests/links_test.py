#!/usr/bin/env python3
"""Checks the links between duvox's documents, README.md and docs/*.md.

Every relative link and image must lead to a file of the checkout that
exists, and a #fragment to a heading of the page it names, as GitHub makes
anchors: the heading's text in lower case, each space turned into '-',
punctuation dropped, letters of every script kept; a heading met again gets
-1, -2, ... Links to other sites are not followed. Every page in docs/ must
link to the README, and the README to every page in docs/.

Usage: links_test.py [SOURCE_DIR]   (default: the checkout holding this file)
       links_test.py --self-test    (the checker on pages with planted faults)
Prints each fault on a line of its own and ends with status 1 if there is
any, 0 otherwise.
"""
import os
import re
import sys
import tempfile
import unicodedata
from urllib.parse import unquote

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
ATX = re.compile(r"^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$")
SETEXT = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
CODE_SPAN = re.compile(r"(`+)(?!`)(.+?)(?<!`)\1(?!`)", re.S)
# [text](target "title") and ![alt](target); the text may hold one level of
# brackets and run over lines.
INLINE = re.compile(
    r"!?\[((?:[^\[\]]|\[[^\[\]]*\])*)\]"
    r"\(\s*(<[^>\n]*>|[^\s()]+(?:\([^\s()]*\)[^\s()]*)*)"
    r"(?:\s+(?:\"[^\"]*\"|'[^']*'|\([^)]*\)))?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:[ \t]*(<[^>\n]*>|\S+)", re.M)
HTML = re.compile(r"<(?:a|img)\b[^>]*?\b(?:href|src)\s*=\s*\"([^\"]*)\"", re.I)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
LINE_FRAGMENT = re.compile(r"^L\d+(?:-L\d+)?$")


def blank(text):
    """The same text with every character but line feeds turned into spaces,
    so that offsets and line numbers stay as they were."""
    return re.sub(r"[^\n]", " ", text)


def without_code_blocks(text):
    """The text with fenced and indented code blocks blanked: what they hold
    is shown as it is, never as a link or a heading."""
    out = []
    fence = None
    previous_blank = True
    in_indented = False
    for line in text.split("\n"):
        if fence:
            out.append(blank(line))
            if re.match(r"^ {0,3}" + re.escape(fence[0]) + "{%d,}[ \t]*$" % len(fence),
                        line):
                fence = None
            continue
        opening = FENCE.match(line)
        if opening:
            fence = opening.group(1)
            out.append(blank(line))
            previous_blank = in_indented = False
            continue
        is_blank = not line.strip()
        if not is_blank and line.startswith("    ") and (previous_blank or in_indented):
            in_indented = True
            out.append(blank(line))
            continue
        if not is_blank:
            in_indented = False
        previous_blank = is_blank
        out.append(line)
    return "\n".join(out)


def without_code(text):
    """The text with code blocks and code spans blanked."""
    return CODE_SPAN.sub(lambda m: blank(m.group(0)), without_code_blocks(text))


def heading_text(raw):
    """The text GitHub shows for a heading's source: links and images by
    their text, code without its backticks, no emphasis or tags."""
    raw = re.sub(r"!?\[((?:[^\[\]]|\[[^\[\]]*\])*)\]\([^)]*\)", r"\1", raw)
    raw = re.sub(r"<[^>]+>", "", raw)
    raw = raw.replace("`", "")
    raw = re.sub(r"(\*+|\b_+|_+\b)", "", raw)
    return raw.strip()


def slug(text):
    kept = []
    for ch in text.lower():
        category = unicodedata.category(ch)
        if ch in " -" or category[0] in "LMN" or category == "Pc":
            kept.append(ch)
    return "".join(kept).replace(" ", "-")


def anchors(text):
    """The anchors of a page's headings, in GitHub's way."""
    seen = {}
    result = set()
    lines = without_code_blocks(text).split("\n")
    for i, line in enumerate(lines):
        m = ATX.match(line)
        if m:
            title = m.group(2) or ""
        elif (i + 1 < len(lines) and line.strip() and SETEXT.match(lines[i + 1])
              and not re.match(r"^ {0,3}([-*+]|\d+[.)])\s|^ {0,3}[>|]", line)):
            title = line
        else:
            continue
        base = slug(heading_text(title))
        n = seen.get(base, 0)
        seen[base] = n + 1
        result.add(base if n == 0 else "%s-%d" % (base, n))
    return result


def links(text):
    """(line number, target) of every link and image of a page."""
    clean = without_code(text)
    found = []
    for pattern in (INLINE, REFERENCE, HTML):
        for m in pattern.finditer(clean):
            target = m.group(2 if pattern is INLINE else 1).strip()
            if target.startswith("<") and target.endswith(">"):
                target = target[1:-1]
            found.append((clean.count("\n", 0, m.start()) + 1, target))
    return sorted(found)


def check(root):
    """Every fault of the links in root's README.md and docs/*.md."""
    root = os.path.realpath(root)
    docs_dir = os.path.join(root, "docs")
    pages = [os.path.join(root, "README.md")]
    if os.path.isdir(docs_dir):
        pages += sorted(os.path.join(docs_dir, n) for n in os.listdir(docs_dir)
                        if n.endswith(".md"))
    texts = {}

    def read(path):
        if path not in texts:
            with open(path, encoding="utf-8") as f:
                texts[path] = f.read()
        return texts[path]

    faults = []
    linked = {page: set() for page in pages}
    for page in pages:
        if not os.path.isfile(page):
            faults.append("%s: missing" % os.path.relpath(page, root))
            continue
        name = os.path.relpath(page, root)
        for line, target in links(read(page)):
            where = "%s:%d: %s" % (name, line, target)
            if SCHEME.match(target) or target.startswith("//"):
                continue
            path, _, fragment = target.partition("#")
            path, fragment = unquote(path), unquote(fragment)
            if not path:
                dest = page
            elif path.startswith("/"):
                dest = os.path.normpath(os.path.join(root, path.lstrip("/")))
            else:
                dest = os.path.normpath(os.path.join(os.path.dirname(page), path))
            if os.path.commonpath([root, os.path.realpath(dest)]) != root:
                faults.append("%s: leads out of the checkout" % where)
                continue
            if not os.path.exists(dest):
                faults.append("%s: no such file" % where)
                continue
            linked[page].add(os.path.realpath(dest))
            if not fragment:
                continue
            if dest.endswith(".md") and os.path.isfile(dest):
                if fragment not in anchors(read(dest)):
                    faults.append("%s: no heading with the anchor #%s in %s"
                                  % (where, fragment, os.path.relpath(dest, root)))
            elif not LINE_FRAGMENT.match(fragment):
                faults.append("%s: a fragment that cannot be checked" % where)

    readme = pages[0]
    for page in pages[1:]:
        name = os.path.relpath(page, root)
        if os.path.realpath(readme) not in linked[page]:
            faults.append("%s: no link to README.md" % name)
        if os.path.realpath(page) not in linked.get(readme, ()):
            faults.append("README.md: no link to %s" % name)
    return faults


def self_test():
    """The checker on pages whose faults are known: it must find exactly
    those, and no fault in what is right."""
    files = {
        "README.md": (
            "# Héllo, wörld: 合成 (`duvox`)\n\n"
            "See [using](docs/using.md), [its end](docs/using.md#exit-status-0---1),\n"
            "[the second](docs/using.md#notes-1) and [a link over\n"
            "two lines](docs/using.md#notes).\n"
            "![a picture](docs/pic.png) ![none](docs/none.png)\n"
            "[gone](docs/gone.md) [bad anchor](docs/using.md#nowhere)\n"
            "[here](#héllo-wörld-合成-duvox) [not here](#hello)\n"
            "[site](https://example.org/x#y) [out](../outside.md)\n"
            "[ref]: docs/missing-ref.md\n"
            "<img src=\"docs/missing.svg\" alt=\"\">\n"
            "`[in code](docs/nothing.md)`\n\n"
            "    [indented code](docs/nothing.md)\n\n"
            "```\n[fenced](docs/nothing.md)\n```\n"
            "Setext heading\n--------------\n"
            "[setext](#setext-heading) [orphan](docs/orphan.md)\n"),
        "docs/using.md": (
            "# Using\n\n[back](../README.md)\n\n## Exit status: 0 / -1\n\n"
            "## Notes\n\n## Notes\n\n[top](../README.md#héllo-wörld-合成-duvox)\n"
            "[wrong top](../README.md#Hello)\n"),
        "docs/orphan.md": "# Orphan\n\nNo way back.\n",
        "docs/lonely.md": "# Lonely\n\n[back](../README.md)\n",
        "docs/pic.png": "",
    }
    expected = [
        "README.md:6: docs/none.png: no such file",
        "README.md:7: docs/gone.md: no such file",
        "README.md:7: docs/using.md#nowhere: no heading with the anchor "
        "#nowhere in docs/using.md",
        "README.md:8: #hello: no heading with the anchor #hello in README.md",
        "README.md:9: ../outside.md: leads out of the checkout",
        "README.md:10: docs/missing-ref.md: no such file",
        "README.md:11: docs/missing.svg: no such file",
        "docs/using.md:12: ../README.md#Hello: no heading with the anchor "
        "#Hello in README.md",
        "docs/orphan.md: no link to README.md",
        "README.md: no link to docs/lonely.md",
    ]
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "checkout")
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        with open(os.path.join(tmp, "outside.md"), "w", encoding="utf-8") as f:
            f.write("# Outside\n")
        found = check(root)
    missed = [f for f in expected if f not in found]
    extra = [f for f in found if f not in expected]
    for f in missed:
        print("self-test: not found: " + f)
    for f in extra:
        print("self-test: found wrongly: " + f)
    return not missed and not extra


def main(argv):
    if argv[1:] == ["--self-test"]:
        ok = self_test()
        print("self-test: %s" % ("the checker finds every planted fault" if ok else "FAILED"))
        return 0 if ok else 1
    if len(argv) > 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[1] if len(argv) == 2 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print("%d broken link(s) in README.md and docs/" % len(faults))
        return 1
    print("every link in README.md and docs/*.md leads somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
