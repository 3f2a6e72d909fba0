#!/usr/bin/python3
# Reads the running program's accessibility tree through AT-SPI, as a
# screen reader does, and checks what a reader says on each page: every
# setting list and check box with the captions it is labelled by (group
# caption, then its own), a list named by the value it shows, a check box
# by its caption; no other label relation; the progress as a progress bar.
# The window: a frame named by its title, its tabs named without blanks, each
# status value labelled by its caption; in edit mode every text field named.
# The History page's controls.
# Usage: a11y_tree.py window | fields | settings | progress PERCENT | box TEXT | history
import sys
import time

import pyatspi

LISTS = "combo box"
BOX = "check box"


def relay(n):
    return [
        (LISTS, ["Control %d Function" % n]),
        (BOX, ["Voltage:"], "Min. limit"),
        (BOX, ["Voltage:"], "Max. limit"),
        (BOX, ["Voltage:"], "Neutral detect"),
        (BOX, ["Voltage:"], "Asymmetry"),
        (BOX, ["Frequency:"], "Min. limit"),
        (BOX, ["Frequency:"], "Max. limit"),
        (BOX, ["Frequency:"], "df / dt"),
        (BOX, ["Frequency:"], "Phase shift"),
        (BOX, ["Phase sequence:"], "Normal"),
        (BOX, ["Phase sequence:"], "Revers"),
        (LISTS, ["Timer:", "Reaction"]),
        (LISTS, ["Timer:", "Hold"]),
        (LISTS, ["Timer:", "Start"]),
    ]


# The setting panels of the pages in tab order: Master, Relay 1, Relay 2.
PAGES = [
    [
        (LISTS, ["Voltage:", "Nominal"]),
        (LISTS, ["Voltage:", "Asymmetry"]),
        (LISTS, ["Voltage:", "Min. limit"]),
        (LISTS, ["Voltage:", "Max. limit"]),
        (LISTS, ["Frequency:", "Nominal"]),
        (LISTS, ["Frequency:", "Min. limit"]),
        (LISTS, ["Frequency:", "Max. limit"]),
        (LISTS, ["Frequency:", "df / dt"]),
        (LISTS, ["Frequency:", "Phase shift"]),
        (BOX, [], "Calibrate"),
        (BOX, [], "Dynamic enable"),
    ],
    relay(1),
    relay(2),
]

failures = []


def fail(message):
    failures.append(message)


def the_app():
    for _ in range(400):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "mvq40-setup" and app.childCount:
                return app
        time.sleep(0.05)
    sys.exit("FAIL: the program is not on the accessibility bus")


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def targets_of(node, kind):
    targets = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == kind:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def labels_of(node, kind):
    return [target.name for target in targets_of(node, kind)]


def key(node):
    return node.path


def check_settings(app):
    panels = []
    for node in walk(app):
        kids = [c for c in node if c is not None]
        if node.getRoleName() == "frame" and any(c.getRoleName() in (LISTS, BOX) for c in kids):
            panels.append(node)
    if len(panels) != len(PAGES):
        fail("%d setting panels, expected %d" % (len(panels), len(PAGES)))
        return
    for page, (panel, expected) in enumerate(zip(panels, PAGES)):
        controls = [c for c in panel if c is not None and c.getRoleName() in (LISTS, BOX)]
        if len(controls) != len(expected):
            fail("page %d: %d controls, expected %d" % (page, len(controls), len(expected)))
            continue
        for control, want in zip(controls, expected):
            role, labels = want[0], want[1]
            where = "page %d: %s %r" % (page, control.getRoleName(), control.name)
            if control.getRoleName() != role:
                fail("%s: expected a %s" % (where, role))
            got = labels_of(control, pyatspi.RELATION_LABELLED_BY)
            if got != labels:
                fail("%s: labelled by %r, expected %r" % (where, got, labels))
            if role == BOX and control.name != want[2]:
                fail("%s: named %r, expected %r" % (where, control.name, want[2]))
            if role == LISTS:
                choices = [item.name for item in walk(control) if item.getRoleName() == "list item"]
                if control.name not in choices:
                    fail("%s: its name is not a value it shows (%r)" % (where, choices))
        # A caption labels exactly the controls labelled by it.
        for label in panel:
            if label is None or label.getRoleName() != "label":
                continue
            targets = sorted(key(t) for t in targets_of(label, pyatspi.RELATION_LABEL_FOR))
            labelled = sorted(key(c) for c in controls
                              if key(label) in [key(t) for t in targets_of(c, pyatspi.RELATION_LABELLED_BY)])
            if targets != labelled:
                fail("page %d: label %r is label for %r, but labels %r" % (page, label.name, targets, labelled))


def progress_bars(app):
    return [n for n in walk(app) if n.getRoleName() == "progress bar"]


def check_progress(app, percent):
    bars = progress_bars(app)
    if len(bars) != 1:
        fail("%d progress bars, expected 1" % len(bars))
        return
    bar = bars[0]
    value = bar.queryValue()
    if (value.minimumValue, value.maximumValue, value.currentValue) != (0, 100, percent):
        fail("progress %r: %s..%s at %s, expected 0..100 at %d" %
             (bar.name, value.minimumValue, value.maximumValue, value.currentValue, percent))
    if bar.name != "%d%%" % percent:
        fail("progress named %r, expected %d%%" % (bar.name, percent))
    if labels_of(bar, pyatspi.RELATION_LABELLED_BY) != ["Progress:"]:
        fail("progress labelled by %r" % labels_of(bar, pyatspi.RELATION_LABELLED_BY))


# The status captions and what each labels.
STATUS = [("Programmer:", "label"), ("Version:", "label"), ("Action:", "label"), ("Progress:", "progress bar")]
# The first tabs, in order.
TABS = ["Master", "Relay 1", "Relay 2"]


def check_window(app):
    frames = [c for c in app if c is not None and c.getRoleName() != "dialog"]
    if len(frames) != 1 or frames[0].getRoleName() != "frame":
        fail("the top level is %r, expected one frame" % [c.getRoleName() for c in frames])
    elif not frames[0].name.startswith("MVQ40 Setup"):
        fail("the frame is named %r" % frames[0].name)
    tabs = [n.name for n in walk(app) if n.getRoleName() == "page tab"]
    if tabs[:len(TABS)] != TABS or any(t != t.strip() or "&" in t or not t for t in tabs):
        fail("tabs named %r, expected %r first, with no blanks around" % (tabs, TABS))
    nodes = list(walk(app))
    for caption, role in STATUS:
        captions = [n for n in nodes if n.getRoleName() == "label" and n.name == caption
                    and targets_of(n, pyatspi.RELATION_LABEL_FOR)]
        if len(captions) != 1:
            fail("%d labels %r label a status value, expected 1" % (len(captions), caption))
            continue
        values = targets_of(captions[0], pyatspi.RELATION_LABEL_FOR)
        if [v.getRoleName() for v in values] != [role]:
            fail("%r labels %r, expected one %s" % (caption, [v.getRoleName() for v in values], role))
            continue
        if labels_of(values[0], pyatspi.RELATION_LABELLED_BY) != [caption]:
            fail("the value %r is labelled by %r, expected %r" %
                 (values[0].name, labels_of(values[0], pyatspi.RELATION_LABELLED_BY), caption))
    # A value not known yet is shown as "?": a reader must say what it is of.
    for node in nodes:
        if node.name == "?" and not targets_of(node, pyatspi.RELATION_LABELLED_BY):
            fail("a %s named '?' is labelled by nothing" % node.getRoleName())


def check_fields(app):
    fields = [n for n in walk(app) if n.getRoleName() == "text"
              and n.getState().contains(pyatspi.STATE_SHOWING)]
    if not fields:
        fail("no text field shows")
    for field in fields:
        if not field.name:
            fail("a text field (%r) has no name" % field.queryText().getText(0, -1))
    description = [n for n in fields if n.parent is not None
                   and labels_of(n.parent, pyatspi.RELATION_LABELLED_BY) == ["Desciption"]]
    if [n.name for n in description] != ["Desciption"]:
        fail("the description's field is named %r" % [n.name for n in description])


def check_box(app, text):
    # A message box is a window of the program of its own; its text reads
    # as the box shows it.
    for _ in range(200):
        texts = [n.name for n in walk(app) if n.getRoleName() == "label"]
        if any(text in t for t in texts):
            return
        time.sleep(0.05)
    fail("no box reads %r" % text)


# The History page's controls: role, name, the caption it is labelled by
# (None: a button or a check box, named by its text). The table's interface in Qt tells
# no relations of its own: its caption is the label for it.
HISTORY = [
    ("combo box", "All records", "Show:"),
    ("text", "Filter", "Filter:"),
    ("table", "Records", None),
    ("text", "Details", "Details"),
    ("push button", "Print", None),
    ("push button", "Open as project", None),
    ("push button", "Record", None),
    ("push button", "Compare", None),
    ("check box", "Read the device before each Write", None),
]


def check_history(app):
    for _ in range(200):
        nodes = [n for n in walk(app) if n.getState().contains(pyatspi.STATE_SHOWING)]
        if any(n.getRoleName() == "table" for n in nodes):
            break
        time.sleep(0.05)
    for role, name, caption in HISTORY:
        found = [n for n in nodes if n.getRoleName() == role and n.name == name]
        if len(found) != 1:
            fail("history: %d %s named %r, expected 1" % (len(found), role, name))
            continue
        control = found[0]
        if caption is not None and labels_of(control, pyatspi.RELATION_LABELLED_BY) != [caption]:
            fail("history: %s %r labelled by %r, expected %r" %
                 (role, name, labels_of(control, pyatspi.RELATION_LABELLED_BY), caption))
    records = [n for n in nodes if n.getRoleName() == "label" and n.name == "Records"]
    tables = [n for n in nodes if n.getRoleName() == "table"]
    if len(records) != 1 or [key(t) for t in targets_of(records[0], pyatspi.RELATION_LABEL_FOR)] != \
            [key(t) for t in tables]:
        fail("history: the caption Records is not the label for the table")
    # The table's columns are read by their names.
    if tables:
        table = tables[0].queryTable()
        columns = [table.getColumnDescription(c) for c in range(table.nColumns)]
        want = ["Local time", "Operation", "Port and device", "Description", "Outcome", "Project file"]
        if columns != want:
            fail("history: columns %r, expected %r" % (columns, want))
        if table.nRows < 1:
            fail("history: the table reads no record")


app = the_app()
what = sys.argv[1]
if what == "window":
    check_window(app)
elif what == "fields":
    check_fields(app)
elif what == "settings":
    check_settings(app)
elif what == "progress":
    check_progress(app, int(sys.argv[2]))
elif what == "box":
    check_box(app, sys.argv[2])
elif what == "history":
    check_history(app)
for message in failures:
    print("FAIL: " + message, file=sys.stderr)
sys.exit(1 if failures else 0)
