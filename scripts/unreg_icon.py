#!/usr/bin/env python3
"""Writes the settings remover's icon: Ostrel's icon (packaging/ostrel.svg)
with a red removal badge over its lower right corner, so that the two
programs look related and told apart. The badge sits on the source's grid
of 16 units.

    unreg_icon.py IN.svg OUT.svg
"""
import sys

BADGE = """  <!-- The settings remover: a red badge with a white bar. -->
  <g>
    <circle cx="184" cy="184" r="64" fill="#ffffff"/>
    <circle cx="184" cy="184" r="52" fill="#c62828"/>
    <rect x="144" y="176" width="80" height="16" rx="8" fill="#ffffff"/>
  </g>
"""


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        svg = f.read()
    end = svg.rfind("</svg>")
    if end < 0:
        sys.exit(f"{sys.argv[1]}: no </svg>")
    svg = svg[:end] + BADGE + svg[end:]
    svg = svg.replace("<title>Ostrel</title>", "<title>OstrelUnReg</title>", 1)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(svg)


if __name__ == "__main__":
    main()
