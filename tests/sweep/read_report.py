#!/usr/bin/python3
"""Reads a campaign's report folder as its consumers do and prints what they
find, one line each:

    utf8 FILE ok            a text file decoded as UTF-8, strictly
    utf8 FILE bad: REASON   one that is not UTF-8
    csv NAME                results.csv's frame column, row by row (csv module)
    junit NAME              junit.xml's test cases' names (python3-junitparser)
    junit tests N failures N errors N skipped N
    junit error: REASON     a junit.xml that does not parse
"""
import csv
import sys

from junitparser import JUnitXml

folder = sys.argv[1]
for name in ("summary.txt", "results.csv", "junit.xml", "report.html", "frames/index.txt"):
    try:
        with open(folder + "/" + name, encoding="utf-8", newline="") as f:
            f.read()
        print("utf8", name, "ok")
    except (OSError, UnicodeDecodeError) as e:
        print("utf8", name, "bad:", e)
try:
    with open(folder + "/results.csv", encoding="utf-8", newline="") as f:
        for row in list(csv.reader(f))[1:]:
            print("csv", row[0])
except (OSError, UnicodeDecodeError) as e:
    print("csv error:", e)
try:
    xml = JUnitXml.fromfile(folder + "/junit.xml")
    suites = list(xml)
    for suite in suites:
        for case in suite:
            print("junit", case.name)
    print("junit tests %d failures %d errors %d skipped %d" % (
        sum(s.tests for s in suites), sum(s.failures for s in suites),
        sum(s.errors for s in suites), sum(s.skipped for s in suites)))
except Exception as e:  # junitparser passes on the XML parser's own errors
    print("junit error:", type(e).__name__, e)
