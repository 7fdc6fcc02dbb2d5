"""The app as the tour sees it: controls found through AT-SPI by role and
accessible name, pressed and typed into with xdotool, and waits that poll
against a deadline."""

import subprocess
import time

import pyatspi


class TourFailure(Exception):
    """A step's expected effect did not happen; the message names it."""


def wait_until(what, check, timeout, interval=0.2):
    """Polls `check` until it returns something true, which is returned; past
    the deadline fails with `what` (the effect that was expected) and the last
    thing `check` saw when it returns a (False, found) pair."""
    deadline = time.monotonic() + timeout
    found = None
    while True:
        result = check()
        if isinstance(result, tuple):
            ok, found = result
            if ok:
                return found if found is not None else True
        elif result:
            return result
        if time.monotonic() > deadline:
            detail = f" (found: {found})" if found is not None else ""
            raise TourFailure(f"{what}, not within {timeout:g} s{detail}")
        time.sleep(interval)


def xdotool(*arguments):
    subprocess.run(["xdotool", *[str(a) for a in arguments]], check=True)


def move_pointer(x, y):
    # "--sync" waits for the pointer to move, so a pointer already there
    # would wait out xdotool's own time limit.
    where = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True).stdout
    place = dict(line.split("=", 1) for line in where.split() if "=" in line)
    if place.get("X") == str(x) and place.get("Y") == str(y):
        return
    xdotool("mousemove", "--sync", x, y)


def press_keys(*keys):
    xdotool("key", "--clearmodifiers", *keys)


def type_text(text):
    xdotool("type", "--clearmodifiers", "--delay", "15", text)


def safe(call, fallback=None):
    try:
        return call()
    except Exception:  # a control that went away while it was read
        return fallback


class Control:
    """One accessible object and what the tour reads of it."""

    def __init__(self, accessible):
        self.accessible = accessible

    @property
    def name(self):
        return safe(lambda: self.accessible.name, "") or ""

    @property
    def role(self):
        return safe(lambda: self.accessible.getRoleName(), "") or ""

    def state(self, state):
        return safe(lambda: self.accessible.getState().contains(state), False)

    @property
    def showing(self):
        return self.state(pyatspi.STATE_SHOWING)

    @property
    def enabled(self):
        return self.state(pyatspi.STATE_ENABLED)

    def extents(self):
        box = self.accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    @property
    def description(self):
        return safe(lambda: self.accessible.description, "") or ""

    def text(self):
        """The name, or the text of a text control."""
        def read():
            text = self.accessible.queryText()
            return text.getText(0, text.characterCount)
        return self.name or safe(read, "") or ""

    def parent(self):
        parent = safe(lambda: self.accessible.parent)
        return Control(parent) if parent is not None else None

    def ancestors(self):
        node = self.parent()
        while node is not None and node.role not in ("application", ""):
            yield node
            node = node.parent()

    def descendants(self, showing_only=True):
        """Every object below, depth first; with `showing_only` the hidden
        subtrees (other pages, closed tabs) are left out."""
        stack = [self.accessible]
        while stack:
            node = stack.pop()
            count = safe(lambda: node.childCount, 0) or 0
            children = []
            for index in range(count):
                child = safe(lambda: node.getChildAtIndex(index))
                if child is None:
                    continue
                if showing_only and not safe(lambda: child.getState().contains(pyatspi.STATE_SHOWING), False):
                    continue
                children.append(child)
            for child in reversed(children):
                yield Control(child)
                stack.append(child)

    def find_all(self, role=None, name=None, starts=None, contains=None):
        found = []
        for control in self.descendants():
            if role is not None and control.role != role:
                continue
            if name is not None and control.name != name:
                continue
            # A painted subtitle is read from the description.
            labels = [control.text(), control.description] if (contains or starts) else []
            if starts is not None and not any(label.startswith(starts) for label in labels):
                continue
            if contains is not None and not any(contains in label for label in labels):
                continue
            found.append(control)
        return found

    def find(self, role=None, name=None, starts=None, contains=None):
        found = self.find_all(role=role, name=name, starts=starts, contains=contains)
        return found[0] if found else None

    def __repr__(self):
        return f"{self.role} {self.name!r}"


class App:
    """The running app, found on the accessibility bus by its process id."""

    def __init__(self, pid):
        self.pid = pid

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(safe(lambda: desktop.childCount, 0) or 0):
            app = safe(lambda: desktop.getChildAtIndex(index))
            if app is not None and safe(lambda: app.get_process_id()) == self.pid:
                return Control(app)
        return None

    def windows(self):
        app = self.application()
        if app is None:
            return []
        windows = []
        for index in range(safe(lambda: app.accessible.childCount, 0) or 0):
            window = safe(lambda: app.accessible.getChildAtIndex(index))
            if window is not None and safe(lambda: window.getState().contains(pyatspi.STATE_SHOWING), False):
                windows.append(Control(window))
        return windows

    def window(self, name=None, role=None):
        for window in self.windows():
            if (name is None or window.name == name) and (role is None or window.role == role):
                return window
        return None

    def main_window(self):
        return self.window(name="Lanternwick")

    def top_window(self):
        """The window a key press should reach: a dialog when one is open."""
        windows = self.windows()
        dialogs = [w for w in windows if w.role in ("dialog", "file chooser")]
        return (dialogs or windows or [None])[-1]

    def find(self, role=None, name=None, starts=None, contains=None, within=None):
        for window in [within] if within is not None else self.windows():
            control = window.find(role=role, name=name, starts=starts, contains=contains)
            if control is not None:
                return control
        return None

    def wait_for(self, what, timeout=20, role=None, name=None, starts=None, contains=None, within=None,
                 enabled=False):
        def look():
            control = self.find(role=role, name=name, starts=starts, contains=contains,
                                within=within() if callable(within) else within)
            if control is None:
                return False
            if enabled and not control.enabled:
                return (False, f"{control} is disabled")
            return control
        return wait_until(what, look, timeout)

    def shown_texts(self, limit=60):
        """What the windows show, for a failure message."""
        texts = []
        for window in self.windows():
            for control in window.descendants():
                label = control.text().strip()
                if label and label not in texts:
                    texts.append(label)
        return texts[:limit]

    def tree_text(self):
        """Every shown control by role and name, indented, for a failure."""
        lines = []
        for window in self.windows():
            lines.append(f"{window.role} {window.name!r}")
            def walk(node, depth):
                for index in range(safe(lambda: node.accessible.childCount, 0) or 0):
                    child = safe(lambda: node.accessible.getChildAtIndex(index))
                    if child is None:
                        continue
                    control = Control(child)
                    if not control.showing:
                        continue
                    x, y, w, h = safe(control.extents, (0, 0, 0, 0))
                    lines.append(f"{'  ' * depth}{control.role} {control.text()!r} @{x},{y} {w}x{h}"
                                 + ("" if control.enabled else " (disabled)"))
                    walk(control, depth + 1)
            walk(window, 1)
        return "\n".join(lines)

    # Pointer and keys.

    def scroll_into_view(self, control, timeout=10):
        """Wheels the nearest scroll pane until the control's middle lies
        inside it (a card far down a page)."""
        pane = next((a for a in control.ancestors() if a.role in ("scroll pane", "viewport")), None)
        if pane is None:
            return
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            px, py, pw, ph = pane.extents()
            x, y, w, h = control.extents()
            middle = y + h // 2
            if py + 8 <= middle <= py + ph - 8:
                return
            move_pointer(px + pw // 2, py + ph // 2)
            xdotool("click", "5" if middle > py + ph - 8 else "4")
            time.sleep(0.05)  # lets the page repaint before its place is read again
        raise TourFailure(f"{control} could not be scrolled into view")

    def click(self, control):
        self.scroll_into_view(control)
        x, y, w, h = control.extents()
        if w <= 0 or h <= 0:
            raise TourFailure(f"{control} has no place on the screen")
        move_pointer(x + w // 2, y + h // 2)
        xdotool("click", "1")

    def click_named(self, what, role, name, timeout=20, within=None):
        control = self.wait_for(f"{what}: a {role} named {name!r} that can be pressed", timeout, role=role,
                                name=name, within=within, enabled=True)
        self.click(control)
        return control
