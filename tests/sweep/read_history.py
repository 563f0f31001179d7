#!/usr/bin/python3
"""Reads a campaign history with Python's sqlite3 module, as a user's own
script would, by the schema docs/campaign.md documents, and prints what it
finds, one line each:

    schema_version N
    columns TABLE NAME...      the columns of runs and of results
    run ID LABEL|FINISHED|FRAMES|PASSED|FAILED|NO_ANSWER|OUT_OF_RANGE|SKIPPED
    rows RUN N                 the run's results
    failing RUN N              the run's results that fail (FAIL, NO ANSWER, SKIPPED)
    frame RUN VERDICT|FIRST_FAILED_LABEL   for the frame named on the command line
    integrity ok
"""
import sqlite3
import sys

path = sys.argv[1]
frame = sys.argv[2] if len(sys.argv) > 2 else None
db = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
print("schema_version", db.execute("SELECT schema_version FROM history").fetchone()[0])
for table in ("runs", "results"):
    names = [row[1] for row in db.execute("PRAGMA table_info(%s)" % table)]
    print("columns", table, " ".join(names))
for row in db.execute(
        "SELECT id, label, finished, frames, passed, failed, no_answer, out_of_range, skipped "
        "FROM runs ORDER BY id"):
    print("run", row[0], "|".join(str(v) for v in row[1:]))
for run, n in db.execute("SELECT run, count(*) FROM results GROUP BY run ORDER BY run"):
    print("rows", run, n)
for run, n in db.execute(
        "SELECT run, count(*) FROM results WHERE verdict IN ('FAIL', 'NO ANSWER', 'SKIPPED') "
        "GROUP BY run ORDER BY run"):
    print("failing", run, n)
if frame:
    for run, verdict, first in db.execute(
            "SELECT r.run, r.verdict, f.label FROM results r "
            "LEFT JOIN runs f ON f.id = r.first_failed WHERE r.frame = ? ORDER BY r.run",
            (frame,)):
        print("frame", run, "%s|%s" % (verdict, first or ""))
print("integrity", db.execute("PRAGMA integrity_check").fetchone()[0])
