#!/usr/bin/python3
"""Prints the accessibility tree of a running application, one object a line:
depth, role, name, and the names of the objects that label it.

    at_tree.py APPLICATION-NAME [TIMEOUT-SECONDS]

The name is compared without regard to case: started through a link, the program takes the
link's name. Exit status 0 when the application was found with a frame, 1 otherwise."""
import sys
import time

import pyatspi


def labels_of(accessible):
    names = []
    try:
        for relation in accessible.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                for i in range(relation.getNTargets()):
                    names.append(relation.getTarget(i).name)
    except Exception:
        pass
    return names


def walk(accessible, depth, out):
    if accessible is None or depth > 40:
        return
    try:
        role = accessible.getRoleName()
        name = accessible.name or ""
    except Exception:
        return
    out.append("%d\t%s\t%s\t%s" % (depth, role, name, "|".join(labels_of(accessible))))
    for i in range(accessible.childCount):
        try:
            child = accessible.getChildAtIndex(i)
        except Exception:
            continue
        walk(child, depth + 1, out)


def main():
    wanted = sys.argv[1]
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or (app.name or "").lower() != wanted.lower():
                continue
            out = []
            walk(app, 0, out)
            if any("\tframe\t" in line for line in out):
                print("\n".join(out))
                return 0
        time.sleep(0.3)
    print("at_tree: no application named %r with a frame" % wanted, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
