#!/usr/bin/python3
"""Writes the user's guide (docs/ja/guide.md) as one HTML page for the Windows packages.

  scripts/guide-html.py GUIDE.md OUT_FOLDER

OUT_FOLDER receives guide.html and, in its subfolder guide-files, the pictures the guide
shows, so that the page opens from an unpacked zip in any browser. Debian's python3 and python3-markdown
(scripts/install-deps.sh) convert it; the heading anchors are made as the links inside the
guide expect them (Japanese kept, as code hosting sites make them).
"""

import html
import pathlib
import re
import shutil
import sys

import markdown
from markdown.extensions.toc import TocExtension, slugify_unicode

PAGE = """<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>
body {{ font-family: "Yu Gothic UI", "Meiryo", "MS Gothic", sans-serif; line-height: 1.7;
        max-width: 52em; margin: 2em auto; padding: 0 1em; color: #222; }}
h1, h2, h3 {{ line-height: 1.3; }}
h2 {{ border-bottom: 1px solid #ccc; padding-bottom: 0.2em; margin-top: 2em; }}
code, pre {{ font-family: "MS Gothic", "Consolas", monospace; background: #f4f4f4; }}
pre {{ padding: 0.6em 0.8em; overflow-x: auto; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #bbb; padding: 0.3em 0.6em; vertical-align: top; }}
th {{ background: #eee; }}
img {{ max-width: 100%; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""

# A picture of the guide: ![text](path) with a path relative to the guide.
PICTURE = re.compile(r"!\[[^\]]*\]\(([^)\s]+)\)")
PICTURES = "guide-files"

# A Japanese sentence wrapped in the source: a browser would show the line break as a space.
# The break goes where a character of the writing system meets another, or follows its
# punctuation; code blocks keep their lines.
WRAPPED = re.compile(r"(?<=[^\x00-\x7F])\n(?=[^\x00-\x7F])|(?<=[、。」』）])\n")
CODE_BLOCK = re.compile(r"(<pre>.*?</pre>)", re.DOTALL)


def unwrap_japanese(body: str) -> str:
    parts = CODE_BLOCK.split(body)
    return "".join(part if part.startswith("<pre>") else WRAPPED.sub("", part)
                    for part in parts)


def main(guide_path: str, out_folder: str) -> None:
    guide = pathlib.Path(guide_path)
    out = pathlib.Path(out_folder)
    out.mkdir(parents=True, exist_ok=True)
    text = guide.read_text(encoding="utf-8")

    # Each picture is copied into the page's own folder of pictures.
    (out / PICTURES).mkdir(exist_ok=True)
    for target in sorted(set(PICTURE.findall(text))):
        source = (guide.parent / target).resolve()
        if not source.is_file():
            sys.exit(f"guide-html: {guide}: the picture {target} does not exist")
        shutil.copyfile(source, out / PICTURES / source.name)
        text = text.replace(f"]({target})", f"]({PICTURES}/{source.name})")

    converter = markdown.Markdown(
        extensions=["tables", "fenced_code", TocExtension(slugify=slugify_unicode)],
        output_format="html")
    body = unwrap_japanese(converter.convert(text))
    first_heading = next((line[2:] for line in text.splitlines() if line.startswith("# ")),
                         guide.stem)
    (out / "guide.html").write_text(PAGE.format(title=html.escape(first_heading), body=body),
                                    encoding="utf-8")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
