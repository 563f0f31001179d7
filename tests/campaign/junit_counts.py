#!/usr/bin/python3
"""Reads a junit.xml as a CI server does (python3-junitparser) and prints the
counts it finds, summed over the test suites and counted case by case:

    suites N
    tests N failures N errors N skipped N
    cases N failures N errors N skipped N
    case SUITE/NAME RESULT          (one line per case: passed, failure,
                                     error, skipped; its output's lines)
    said SUITE/NAME PART: LINE      (each line of a case's result text or
                                     output that holds argv[2], if given)
"""
import sys

from junitparser import Error, Failure, JUnitXml, Skipped

xml = JUnitXml.fromfile(sys.argv[1])
suites = list(xml)
tests = sum(s.tests for s in suites)
failures = sum(s.failures for s in suites)
errors = sum(s.errors for s in suites)
skipped = sum(s.skipped for s in suites)
print("suites", len(suites))
print("tests", tests, "failures", failures, "errors", errors, "skipped", skipped)
counts = {"passed": 0, "failure": 0, "error": 0, "skipped": 0}
lines = []
for suite in suites:
    for case in suite:
        kind = "passed"
        for result in case.result:
            if isinstance(result, Failure):
                kind = "failure"
            elif isinstance(result, Error):
                kind = "error"
            elif isinstance(result, Skipped):
                kind = "skipped"
        counts[kind] += 1
        out = case.system_out or ""
        lines.append("case %s/%s %s %d" % (suite.name, case.name, kind, len(out.splitlines())))
        if len(sys.argv) > 2:
            parts = [(type(r).__name__.lower(), r.text or "") for r in case.result]
            for part, text in parts + [("output", out)]:
                for line in text.splitlines():
                    if sys.argv[2] in line:
                        lines.append("said %s/%s %s: %s" % (suite.name, case.name, part, line))
print("cases", sum(counts.values()), "failures", counts["failure"], "errors", counts["error"],
      "skipped", counts["skipped"])
for line in lines:
    print(line)
