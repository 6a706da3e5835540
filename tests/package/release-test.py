#!/usr/bin/python3
"""One version and one date per release, wherever they are written:

    release-test.py SOURCE_DIR VERSION

VERSION is CMake's project version. The newest entry of debian/changelog,
the newest <release> of the AppStream metainfo and the footer (.TH) of both
manual pages must carry it and the changelog entry's date (UTC), and the
README's install line must name the package file of that version."""

import datetime
import pathlib
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def changelog(source):
    def field(name):
        return subprocess.run(["dpkg-parsechangelog", "-l", str(source / "debian/changelog"), "-S", name],
                              check=True, capture_output=True, text=True).stdout.strip()
    date = datetime.datetime.fromtimestamp(int(field("Timestamp")), datetime.timezone.utc).date().isoformat()
    return field("Version"), date


def metainfo(source):
    [path] = (source / "packaging").glob("*.metainfo.xml")
    newest = ElementTree.parse(path).getroot().find("releases/release")
    if newest is None:
        return path.name, None, None
    return path.name, newest.get("version"), newest.get("date")


def manual_page_footer(path):
    """The .TH line's date and source ("Tenvaro 1.0.0")."""
    for line in path.read_text().splitlines():
        if line.startswith(".TH "):
            fields = re.findall(r'"([^"]*)"|(\S+)', line[4:])
            words = [quoted or bare for quoted, bare in fields]
            return words[2] if len(words) > 2 else None, words[3] if len(words) > 3 else None
    return None, None


def main(source, version):
    problems = []
    changelog_version, date = changelog(source)
    if changelog_version != version:
        problems.append(f"debian/changelog's newest entry is {changelog_version}, CMake's project version {version}")
    name, release_version, release_date = metainfo(source)
    if (release_version, release_date) != (version, date):
        problems.append(f"{name}'s newest release is {release_version} of {release_date}, not {version} of {date}")
    for page in sorted((source / "man").glob("*.1")):
        footer_date, footer_source = manual_page_footer(page)
        if (footer_date, footer_source) != (date, f"Tenvaro {version}"):
            problems.append(f"man/{page.name}'s .TH says \"{footer_date}\" \"{footer_source}\", "
                            f"not \"{date}\" \"Tenvaro {version}\"")
    package_file = f"tenvaro_{version}_"
    readme = (source / "README.md").read_text()
    named = re.findall(r"tenvaro_[^_\s]+_", readme)
    if not named or any(file != package_file for file in named):
        problems.append(f"README.md's install line names {sorted(set(named))}, not {package_file}ARCH.deb")
    for problem in problems:
        print(f"FAILED: {problem}")
    if problems:
        print("A release bumps them together: see docs/DEVELOPING.md, \"Making a release\".")
        return 1
    print(f"PASSED: CMake, debian/changelog, {name}, every manual page and the README agree on {version} of {date}")
    return 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1]), sys.argv[2]))
