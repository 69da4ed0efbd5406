# The user guide: Sphinx with MyST (Markdown), from Debian's python3-sphinx
# and python3-myst-parser. Built by `cmake --build build --target docs`
# (HTML and man pages) with warnings as errors; the reference pages are
# generated first into the build folder's copy (scripts/docs-reference).
project = "ringjump"
author = "The ringjump developers"
copyright = "the ringjump developers, GPL-3.0-or-later"
extensions = ["myst_parser"]
source_suffix = {".md": "markdown"}
master_doc = "index"
exclude_patterns = ["_build", "figures/*.md"]
myst_heading_anchors = 3
html_theme = "alabaster"
html_static_path = []
man_pages = [
    ("man/ringjump-cli", "ringjump-cli", "the elastic ring model without a window", [author], 1),
    ("man/ringjump", "ringjump", "the elastic ring pressed on a floor, released, jumping", [author], 1),
]
man_show_urls = False


def setup(app):
    # The architecture's diagram is Mermaid, drawn by GitHub; here it shows as text.
    from pygments.lexers.special import TextLexer
    from sphinx.highlighting import lexers

    lexers["mermaid"] = TextLexer()
