"""The package's copyright file: machine-readable (DEP-5) and saying what the about box says.

    check_copyright.py COPYRIGHT STRINGS_TSV HOLDER

Every licence a paragraph names has its text; every library the about box names (string 2003) is
named with its holder and licence; Kennwerk's own terms are those of string 2002, under HOLDER.
Every problem is listed; the exit code is 1 if there was any.
"""

import re
import sys

from debian.copyright import Copyright, NotMachineReadableError

# How the about box names a licence, and the short name the copyright file gives it.
ABOUT_LICENCES = {
    "GNU LGPL version 3": "LGPL-3",
    "2-clause BSD licence": "BSD-2-Clause",
}


def english_text(strings_path, string_id):
    with open(strings_path, encoding="utf-8") as table:
        for line in table:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 3 and fields[0] == str(string_id):
                return fields[2]
    raise SystemExit(f"{strings_path}: no string {string_id}")


def licence_names(synopsis):
    return [name.strip() for name in re.split(r"\s+(?:and|or)\s+", synopsis) if name.strip()]


def main(copyright_path, strings_path, holder):
    problems = []
    with open(copyright_path, encoding="utf-8") as f:
        text = f.read()
    try:
        dep5 = Copyright(text.splitlines(keepends=True), strict=True)
    except (NotMachineReadableError, ValueError) as error:
        print(f"FAIL: {copyright_path} is not machine-readable: {error}", file=sys.stderr)
        return 1

    header = dep5.header
    if not header.upstream_name:
        problems.append("the header names no Upstream-Name")
    standalone = {p.license.synopsis: p.license.text for p in dep5.all_license_paragraphs()}
    used = set()
    for where, licence in [("the header", header.license)] + [
        (f"Files: {' '.join(p.files)}", p.license) for p in dep5.all_files_paragraphs()
    ]:
        if licence is None:
            if where != "the header":
                problems.append(f"{where} names no licence")
            continue
        for name in licence_names(licence.synopsis):
            used.add(name)
            if not licence.text.strip() and not standalone.get(name, "").strip():
                problems.append(f"{where} names the licence {name}, whose text is nowhere")
    for name in standalone:
        if name not in used:
            problems.append(f"the licence paragraph {name} is named by no paragraph")

    everything = [p for p in dep5.all_files_paragraphs() if "*" in p.files]
    if not everything:
        problems.append("no Files: * paragraph for Kennwerk's own files")
    else:
        own = everything[0]
        if holder not in own.copyright:
            problems.append(f"Files: * names '{own.copyright}', not the holder '{holder}'")
        own_text = own.license.text or standalone.get(own.license.synopsis, "")
        reserved = english_text(strings_path, 2002)
        if reserved not in " ".join(own_text.split()):
            problems.append(f"Kennwerk's licence does not say what the about box says: '{reserved}'")

    # "the Qt toolkit (© The Qt Company Ltd.) under the terms of the GNU LGPL version 3"
    libraries = english_text(strings_path, 2003)
    holders = re.findall(r"\(© ([^)]+)\)", libraries)
    if len(holders) < 2:
        problems.append(f"could not read the libraries' holders from string 2003: '{libraries}'")
    header_copyright = " ".join((header.copyright or "").split())
    for name in holders:
        name = " ".join(name.split())
        if name not in header_copyright:
            problems.append(f"the header's Copyright does not name {name} (string 2003)")
    named = [short for phrase, short in ABOUT_LICENCES.items() if phrase in libraries]
    if len(named) != len(holders):
        problems.append(f"string 2003 names a licence this check does not know: '{libraries}'")
    for short in named:
        if short not in standalone:
            problems.append(f"string 2003 names {short}, which has no licence paragraph")
        if header.license is None or short not in licence_names(header.license.synopsis):
            problems.append(f"the header's License does not include {short} (string 2003)")

    for problem in problems:
        print(f"FAIL: {problem}", file=sys.stderr)
    if problems:
        return 1
    print("copyright file: machine-readable, as the about box says")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    sys.exit(main(*sys.argv[1:]))
