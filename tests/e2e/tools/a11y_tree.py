"""The accessible tree of a program as a screen reader reads it, through pyatspi.

Every reader answers for an object that goes away meanwhile (a window closing) with an empty
value rather than an error: the callers poll for what they wait on.
"""

import pyatspi
from gi.repository import Gio, GLib

import tunegrid_e2e as e2e


# --- Reading the tree ---------------------------------------------------------------------------

def role(obj):
    try:
        return obj.getRoleName()
    except GLib.Error:
        return "(gone)"


def name(obj):
    try:
        return obj.name or ""
    except GLib.Error:
        return ""


def description(obj):
    try:
        return obj.description or ""
    except GLib.Error:
        return ""


def children(obj):
    """The children that answer; an object that goes away meanwhile has none."""
    try:
        count = obj.childCount
    except GLib.Error:
        return []
    found = []
    for i in range(count):
        try:
            child = obj.getChildAtIndex(i)
        except GLib.Error:
            continue
        if child is not None:
            found.append(child)
    return found


def walk(obj, depth=0):
    """The object and all below it, depth first, with their depths."""
    yield obj, depth
    if depth < 40:  # a toolkit's loop would otherwise never end
        for child in children(obj):
            yield from walk(child, depth + 1)


def has_state(obj, state):
    try:
        return obj.getState().contains(state)
    except GLib.Error:
        return False


def showing(obj):
    return has_state(obj, pyatspi.STATE_SHOWING)


def action_names(obj):
    try:
        action = obj.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except (NotImplementedError, GLib.Error):
        return []


def value_of(obj):
    """(minimum, current, maximum) of the Value interface, or None without one."""
    try:
        value = obj.queryValue()
        return (value.minimumValue, value.currentValue, value.maximumValue)
    except (NotImplementedError, GLib.Error):
        return None


def text_of(obj):
    try:
        return obj.queryText().getText(0, -1)
    except (NotImplementedError, GLib.Error):
        return None


def label(obj):
    """How a failure names an object: its role, name and description, and where it is."""
    words = f"{role(obj)} '{name(obj)}'"
    if description(obj):
        words += f" (description '{description(obj)}')"
    text = text_of(obj)
    if text and text != name(obj):
        words += f" (text '{text[:40]}')"
    try:
        # On the screen: the toolkit's window coordinates get the size wrong.
        x, y, width, height = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        words += f" at {x},{y} {width}x{height} on the screen"
    except (NotImplementedError, GLib.Error):
        pass
    if not showing(obj):
        words += " (not showing)"
    return words


def summary(obj):
    """One line for a dump: role, name, description, states, actions, value and text."""
    line = f"[{role(obj)}] '{name(obj)}'"
    if description(obj):
        line += f" description='{description(obj)}'"
    states = [s for s, t in (("showing", pyatspi.STATE_SHOWING),
                             ("focused", pyatspi.STATE_FOCUSED),
                             ("checked", pyatspi.STATE_CHECKED)) if has_state(obj, t)]
    if not has_state(obj, pyatspi.STATE_ENABLED):
        states.append("disabled")
    if states:
        line += f" states={','.join(states)}"
    actions = action_names(obj)
    if actions:
        line += f" actions={','.join(actions)}"
    value = value_of(obj)
    if value:
        line += f" value={value[1]:g} in {value[0]:g}..{value[2]:g}"
    text = text_of(obj)
    if text and text != name(obj):
        line += f" text='{text[:60]}'"
    return line


def dump(obj):
    for item, depth in walk(obj):
        print(f"{'  ' * depth}{summary(item)}")


# --- The program on the bus ---------------------------------------------------------------------

def applications():
    return children(pyatspi.Registry.getDesktop(0))


def application_of(pid):
    for app in applications():
        try:
            if app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


class ActionBus:
    """Actions done as a screen reader does them, without waiting for the reply: a toolkit
    answers an action only once its handler returns, and a handler that opens a modal window
    returns when that window closes. What an action did is waited for on its effect."""

    def __init__(self):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                  None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None)
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.connection = Gio.DBusConnection.new_for_address_sync(reply.unpack()[0], flags,
                                                                   None, None)

    def do(self, obj, action):
        """Does the action named `action` (or numbered, when a number) of `obj`."""
        names = action_names(obj)
        if isinstance(action, int):
            if action >= len(names):
                raise e2e.Failure(f"{label(obj)} has no action {action}; its actions: {names}")
            index = action
        elif action in names:
            index = names.index(action)
        else:
            raise e2e.Failure(f"{label(obj)} has no action '{action}'; its actions: {names}")
        self.connection.call(obj.app.bus_name, obj.path, "org.a11y.atspi.Action", "DoAction",
                             GLib.Variant("(i)", (index,)), None, Gio.DBusCallFlags.NONE, -1,
                             None, None, None)
        self.connection.flush_sync(None)

