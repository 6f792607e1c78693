#!/usr/bin/python3
"""A screen reader's side of the desktop's accessibility bus, for the tests.

Started by a test with the process id of the application to read; answers one JSON request per
line on standard input with one JSON line on standard output:

  {"op": "tree", "hidden": false, "brief": false}
                                   every node under the application's windows, depth first
                                   (brief: role, name, description and states only)
  {"op": "focused"}                the shown nodes that report the focus, as a brief walk gives
                                   them, with their places on screen (the walk reads only the
                                   states of the others: a read after every key stays cheap)
  {"op": "do", "id": 12, "action": "Press"}   invokes a node's action, as Orca does
  {"op": "type", "id": 12, "text": "Standard"}  sets a field's text (the EditableText interface)
  {"op": "focus", "id": 12}        asks the node to take the focus (the Component interface)

Nodes are read one property at a time, never through GetAll (the toolkit's bridge answers that
badly), and with libatspi's cache off, so each answer is what the application says now.
"""
import json
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# libatspi marks its older action calls deprecated; the ones named instead are not in its bindings.
warnings.simplefilter("ignore", DeprecationWarning)


def state_names(node):
    states = node.get_state_set()
    return sorted(s.value_nick for s in states.get_states()) if states else []


def action_names(node):
    return [Atspi.Action.get_action_name(node, i) for i in range(Atspi.Action.get_n_actions(node))]


def extents(node):
    box = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    return [box.x, box.y, box.width, box.height]


def describe(node, node_id, parent_id, depth, brief=False):
    out = {
        "id": node_id,
        "parent": parent_id,
        "depth": depth,
        "role": node.get_role_name(),
        "name": node.get_name() or "",
        "description": node.get_description() or "",
        "states": state_names(node),
    }
    if brief:
        return out
    offered = node.get_interfaces()
    if "Action" in offered:
        out["actions"] = action_names(node)
    if "Value" in offered:
        out["value"] = {
            "current": Atspi.Value.get_current_value(node),
            "minimum": Atspi.Value.get_minimum_value(node),
            "maximum": Atspi.Value.get_maximum_value(node),
        }
    if "Component" in offered:
        out["rect"] = extents(node)
    return out


class Client:
    def __init__(self, pid):
        self.pid = pid
        self.app = None
        self.nodes = {}

    def find_app(self, seconds=30.0):
        desktop = Atspi.get_desktop(0)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                try:
                    if app is not None and app.get_process_id() == self.pid:
                        app.set_cache_mask(Atspi.Cache.NONE)
                        self.app = app
                        return True
                except gi.repository.GLib.Error:
                    continue
            time.sleep(0.05)  # the application registers on its own turn
        return False

    def tree(self, hidden, brief=False):
        self.nodes = {}
        found = []
        todo = [(self.app, -1, 0)]
        while todo:
            node, parent, depth = todo.pop()
            if node is None:
                continue
            node_id = len(self.nodes)
            self.nodes[node_id] = node
            try:
                said = describe(node, node_id, parent, depth, brief)
            except gi.repository.GLib.Error as error:
                found.append({"id": node_id, "parent": parent, "depth": depth, "error": str(error)})
                continue
            if depth > 0 and not hidden and "showing" not in said["states"]:
                continue
            found.append(said)
            children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
            todo.extend((child, node_id, depth + 1) for child in reversed(children))
        return {"nodes": found}

    def focused(self):
        self.nodes = {}
        found = []
        todo = [(self.app, -1, 0)]
        while todo:
            node, parent, depth = todo.pop()
            if node is None:
                continue
            node_id = len(self.nodes)
            self.nodes[node_id] = node
            try:
                states = state_names(node)
                if depth > 0 and "showing" not in states:
                    continue
                if "focused" in states:
                    said = describe(node, node_id, parent, depth, brief=True)
                    if "Component" in node.get_interfaces():
                        said["rect"] = extents(node)
                    found.append(said)
                children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
            except gi.repository.GLib.Error:
                continue
            todo.extend((child, node_id, depth + 1) for child in reversed(children))
        return {"nodes": found}

    def do(self, node_id, action_name):
        node = self.nodes.get(node_id)
        if node is None or "Action" not in node.get_interfaces():
            return {"done": False, "why": "no actions"}
        names = action_names(node)
        if action_name not in names:
            return {"done": False, "why": "offers " + ", ".join(names)}
        return {"done": bool(Atspi.Action.do_action(node, names.index(action_name)))}

    def type(self, node_id, text):
        node = self.nodes.get(node_id)
        if node is None or "EditableText" not in node.get_interfaces():
            return {"done": False, "why": "no editable text"}
        return {"done": bool(Atspi.EditableText.set_text_contents(node, text))}

    def focus(self, node_id):
        node = self.nodes.get(node_id)
        if node is None or "Component" not in node.get_interfaces():
            return {"done": False}
        return {"done": bool(Atspi.Component.grab_focus(node))}


def main():
    client = Client(int(sys.argv[1]))
    ready = client.find_app()
    print(json.dumps({"ready": ready}), flush=True)
    for line in sys.stdin:
        request = json.loads(line)
        try:
            op = request["op"]
            if op == "tree":
                answer = client.tree(request.get("hidden", False), request.get("brief", False))
            elif op == "focused":
                answer = client.focused()
            elif op == "do":
                answer = client.do(request["id"], request["action"])
            elif op == "type":
                answer = client.type(request["id"], request["text"])
            elif op == "focus":
                answer = client.focus(request["id"])
            else:
                answer = {"error": "unknown request " + op}
        except gi.repository.GLib.Error as error:
            answer = {"error": str(error)}
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
