#!/usr/bin/python3
"""The end-to-end tour: the app of the test build in a fake home, driven through its
main flows with xdotool on the controls AT-SPI finds, each effect checked on
disk, on the clipboard or in /proc. Run through scripts/tour, which gives it
a private session bus, an Xvfb screen and the fake home's environment.

    scripts/tour [--steps 3,4b,5,6] [--list]
"""

import argparse
import os
import signal
import socket
import subprocess
import sys
import time
import traceback
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

try:
    import pyatspi  # noqa: E402
except ImportError:
    print("tour: python3-pyatspi is missing; run scripts/install-deps tour", file=sys.stderr)
    sys.exit(2)

from fakehome import FakeHome, tree_hashes  # noqa: E402
from ui import App, TourFailure, press_keys, type_text, wait_until, xdotool  # noqa: E402

ROOT = Path(__file__).resolve().parents[3]
SHOTS = ROOT / "build" / "tour"
REQUIRED_TOOLS = ["xdotool", "xclip", "import", "gio", "git", "setsid", "touch"]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5):
            return True
    except OSError:
        return False


def shell_word(text):
    """The folder as the resume command writes it: plain when it holds only
    letters, digits and / . _ - ~ (and starts with no ~), else in single quotes."""
    if text and not text.startswith("~") and all(c.isalnum() or c in "/._-~" for c in text):
        return text
    return "'" + text.replace("'", "'\\''") + "'"


def alive(pid):
    """The process exists and is not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


class Tour:
    def __init__(self, temporary):
        self.temporary = Path(temporary)
        self.home = FakeHome(os.environ["HOME"], free_port())
        self.left_port = free_port()
        self.left_pid = None
        self.protected = None
        self.app_process = None
        self.app = None
        self.stderr_path = self.temporary / "app-stderr.txt"
        self.project_count = None

    # Setting up and ending.

    def leave_server(self):
        """A server an agent left running in shop: its shell is gone at once."""
        pid_file = self.temporary / "left-behind.pid"
        pid_file.unlink(missing_ok=True)
        subprocess.run(["setsid", "sh", "-c",
                        f"/usr/bin/python3 -m http.server {self.left_port} --bind 127.0.0.1 >/dev/null 2>&1 & "
                        f"echo $! > '{pid_file}'"], cwd=self.home.shop, check=True)
        self.left_pid = int(wait_until("the left-behind server's pid file", lambda: pid_file.exists()
                                       and pid_file.read_text().strip(), 10))

    def start(self):
        self.home.make()
        self.leave_server()
        # A server on the protected port, in a folder that is no project.
        self.protected = subprocess.Popen(
            ["/usr/bin/python3", "-m", "http.server", str(self.home.protected_port), "--bind", "127.0.0.1"],
            cwd=self.home.static, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("both servers listening", lambda: listening(self.left_port)
                   and listening(self.home.protected_port), 15)

        environment = {k: v for k, v in os.environ.items() if k != "QT_QPA_PLATFORM"}
        environment.update(TZ="UTC", LANG="C.UTF-8", LW_REDUCE_MOTION="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.stderr_file = open(self.stderr_path, "w")
        # The program scripts/tour built.
        self.app_process = subprocess.Popen([os.environ["LW_TOUR_APP"]], cwd=ROOT, env=environment,
                                            stdout=self.stderr_file, stderr=subprocess.STDOUT)
        # Looked for again and again rather than with --sync, so an app that
        # ends at start fails the tour at once, with its output.
        deadline = time.monotonic() + 1200
        window = None
        while window is None:
            if self.app_process.poll() is not None:
                raise TourFailure(f"the app ended at start with status {self.app_process.returncode}")
            if time.monotonic() > deadline:
                raise TourFailure("the main window did not show within 20 minutes")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lanternwick$"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                window = found[0]
            else:
                time.sleep(0.5)
        xdotool("windowmove", "--sync", window, 0, 0)
        xdotool("windowsize", "--sync", window, 1600, 1000)
        self.app = App(self.app_process.pid)
        wait_until("the main window on the accessibility bus", lambda: self.app.main_window(), 60)

    def end(self):
        """Ends everything the tour started, by pid, pass or fail."""
        if self.app_process and self.app_process.poll() is None:
            self.app_process.terminate()
            try:
                self.app_process.wait(10)
            except subprocess.TimeoutExpired:
                self.app_process.kill()
                self.app_process.wait()
        if self.left_pid and alive(self.left_pid) and b"http.server" in Path(f"/proc/{self.left_pid}/cmdline") \
                .read_bytes():
            os.kill(self.left_pid, signal.SIGTERM)
        if self.protected and self.protected.poll() is None:
            self.protected.terminate()
            self.protected.wait(10)

    def app_stderr(self, lines=40):
        try:
            return "\n".join(self.stderr_path.read_text(errors="replace").splitlines()[-lines:])
        except OSError:
            return ""

    # Helpers for the steps.

    def main(self):
        return wait_until("the main window", lambda: self.app.main_window(), 10)

    def close_sheets(self):
        """A sheet left open by the step before (its results, the recently
        cleaned list) is closed with its Done button."""
        for window in self.app.windows():
            if window.role != "dialog":
                continue
            done = window.find(role="push button", name="Done")
            if done is not None:
                self.app.click(done)
                wait_until("the sheet to close", lambda: window.showing is False
                           or window not in self.app.windows(), 10)

    def open_section(self, title, timeout=20):
        self.close_sheets()
        row = wait_until(f"the sidebar row {title!r}", lambda: next(
            (c for c in self.main().find_all(role="page tab")
             if c.name == title or c.name.startswith(title + ", ")), None), timeout)
        self.app.click(row)
        wait_until(f"the {title} section selected", lambda: next(
            (c for c in self.main().find_all(role="page tab")
             if (c.name == title or c.name.startswith(title + ", ")) and c.state(pyatspi.STATE_SELECTED)),
            None), 10)

    def text_shown(self, what, timeout, name=None, starts=None, contains=None, role=None):
        return self.app.wait_for(what, timeout, role=role, name=name, starts=starts, contains=contains)

    def sidebar_status(self):
        label = self.main().find(starts="Watching ")
        if label is None:
            return (False, "no \"Watching …\" line in the sidebar")
        words = label.text().split()
        return (len(words) >= 2 and words[1].isdigit(), label.text())

    # The steps.

    def step_overview(self):
        """Overview: the headline reads "Two things need a look"."""
        self.open_section("Overview")
        self.text_shown("the headline \"Two things need a look\"", 120, name="Two things need a look")

    def step_stop(self):
        """"Stop the server": the left-behind server leaves /proc, the protected one runs on."""
        self.open_section("Overview")
        self.app.click_named("the Overview's headline", "push button", "Stop the server", timeout=60)
        self.await_stop()
        self.text_shown("the headline \"One thing needs a look\"", 30, name="One thing needs a look")

    def step_stop_on_ports(self):
        """Ports, "Stop the one left behind": the same stop from the Servers screen, through its question."""
        if not alive(self.left_pid):
            # Step 2 stopped the first one: an agent leaves another.
            self.leave_server()
            wait_until("the new left-behind server listening", lambda: listening(self.left_port), 15)
        self.open_section("Ports")
        self.app.click_named("the Servers screen's header", "push button", "Stop the one left behind", timeout=60)
        self.await_stop()

    def await_stop(self):
        """Waits for the left-behind server to go, answering a confirmation
        when the app asks for one."""
        def gone_or_asked():
            if not alive(self.left_pid):
                return "gone"
            alert = self.app.window(role="alert")
            return alert if alert is not None else (False, f"/proc/{self.left_pid} still runs")
        answer = wait_until(f"the left-behind server (pid {self.left_pid}) gone from /proc", gone_or_asked, 10)
        if answer != "gone":
            confirm = answer.find_all(role="push button")
            if not confirm:
                raise TourFailure(f"the confirmation {answer.name!r} has no button")
            self.app.click(next((b for b in confirm if b.name != "Cancel"), confirm[0]))
            wait_until(f"the left-behind server (pid {self.left_pid}) gone from /proc", lambda: (
                not alive(self.left_pid), f"/proc/{self.left_pid} still runs"), 10)
        if self.protected.poll() is not None:
            raise TourFailure("the server on the protected port was stopped too")

    def history_copies(self):
        copies = []
        for index in self.home.home.rglob("ConfigHistory/index.json"):
            for copy in index.parent.iterdir():
                # A dot file is a copy still being written; it is renamed
                # into place once whole, and may be gone when read.
                if copy.name != "index.json" and not copy.name.startswith(".") and copy.is_file():
                    copies.append(copy)
        return copies

    def tools_line(self):
        """The skill's front-matter line that names its tools."""
        lines = [line for line in self.home.skill.read_text().splitlines() if "llowed" in line]
        return repr(lines[0]) if lines else "no tools line"

    def step_fix_and_undo(self):
        """Config: "Fix it" renames SKILL.md's key (copy in history), "Undo" restores its bytes."""
        title = "Front-matter key Claude Code doesn't read"
        self.open_section("Config")
        check_again = self.main().find(role="push button", name="Check again")
        if check_again is not None:
            self.app.click(check_again)
        else:
            print("  (this Config page has no \"Check again\"; its findings are those of the check at start)")
        heading = self.text_shown(f"the finding card {title!r}", 90, role="heading", contains=title)
        card = next((a for a in heading.ancestors() if a.find(role="push button", name=f"Fix it: {title}")), None)
        if card is None:
            raise TourFailure(f"no \"Fix it\" on the card of {title!r}")
        self.app.click(card.find(role="push button", name=f"Fix it: {title}"))
        skill = self.home.skill
        wait_until("SKILL.md to hold allowed-tools: and no allowedTools:", lambda: (
            b"allowed-tools:" in skill.read_bytes() and b"allowedTools:" not in skill.read_bytes(),
            "SKILL.md reads " + self.tools_line()), 20)
        original = self.home.skill_bytes
        if not any(copy.read_bytes() == original for copy in self.history_copies()):
            raise TourFailure("no saved copy of the original SKILL.md in the state folder's ConfigHistory")
        undo = self.app.wait_for("the recent fix banner's Undo", 20, role="push button", name="Undo", enabled=True)
        self.app.click(undo)
        wait_until("SKILL.md byte-identical to the original after Undo", lambda: (
            skill.read_bytes() == original, "SKILL.md still reads " + self.tools_line()), 20)

    def history_rows(self, path_text):
        """The History rows of a file, newest first: for each, the nearest
        enclosing control that holds its Restore button."""
        rows = []
        for label in self.main().find_all(name=path_text):
            row = next((a for a in label.ancestors()
                        if a.find(role="push button", starts="Restore this version")), None)
            if row is not None and row not in rows:
                rows.append(row)
        return rows

    def open_history_row(self, path_text, index, count):
        """Opens the index-th of `count` rows of a file (its Restore button
        shows once it is open) and gives back its body."""
        def rows_shown():
            labels = self.main().find_all(name=path_text)
            return labels if len(labels) == count else (False, f"{len(labels)} rows of {path_text}")
        label = wait_until(f"{count} History rows of {path_text}", rows_shown, 60)[index]
        self.app.click(label)

        def row_headers(widget):
            # A row's header is named "<path>, <reason>[, Current]"; another row
            # left open holds a Restore button too, so the row is the nearest
            # ancestor with one header and a Restore button.
            return [b for b in widget.find_all(role="push button")
                    if b.name and b.name.startswith(("~/", "/")) and ", " in b.name]
        return wait_until(f"row {index + 1} of {path_text} open", lambda: next(
            (a for a in label.ancestors() if len(row_headers(a)) == 1
             and a.find(role="push button", starts="Restore this version")), None), 10)

    def step_history(self):
        """History: an edit of CLAUDE.md is "Current" (Restore off); its first saved copy, restored, is on disk again."""
        claude_md = self.home.shop / "CLAUDE.md"
        original = claude_md.read_bytes()
        wait_until("the first saved copy of CLAUDE.md in the state folder", lambda: (
            any(copy.read_bytes() == original for copy in self.history_copies()), "no copy of it yet"), 60)
        edited = original + b"\nRun the tests before every commit.\n"
        claude_md.write_bytes(edited)
        wait_until("a saved copy of the edited CLAUDE.md", lambda: (
            any(copy.read_bytes() == edited for copy in self.history_copies()), "no copy of the edit yet"), 60)
        self.open_section("Config")
        self.app.click_named("the Config tabs", "page tab", "History")
        path_text = "~/Projects/shop/CLAUDE.md"
        row = self.open_history_row(path_text, 0, 1)
        if row.find(name="Current") is None:
            raise TourFailure(f"the open row of the edited {path_text} is not marked \"Current\"")
        restore = row.find(role="push button", starts="Restore this version")
        if restore.enabled:
            raise TourFailure(f"the row of {path_text}'s current content offers Restore")
        self.app.click_named("the open row's note on the hidden first copy", "push button",
                             "Show first saved copies", within=row)
        first = self.open_history_row(path_text, 1, 2)
        if first.find(name="Current") is not None:
            raise TourFailure(f"the first saved copy of {path_text} is marked \"Current\"")
        self.app.click_named("the first saved copy's Restore", "push button", "Restore this version\u2026",
                             within=first)
        dialog = wait_until("the Restore confirmation", lambda: next(
            (w for w in self.app.windows() if w.role in ("dialog", "alert")
             and w.find(role="push button", name="Restore") is not None), None), 10)
        self.app.click_named("the confirmation's Restore", "push button", "Restore", within=dialog)
        wait_until("CLAUDE.md byte-identical to its first saved copy", lambda: (
            claude_md.read_bytes() == original, f"CLAUDE.md holds {len(claude_md.read_bytes())} bytes"), 20)

    def step_history_deleted(self):
        """History: shop's deleted .mcp.json has no "Current" version; its last one, restored, brings its bytes back."""
        mcp = self.home.shop / ".mcp.json"
        original = mcp.read_bytes()
        wait_until("a saved copy of shop's .mcp.json in the state folder", lambda: (
            any(copy.read_bytes() == original for copy in self.history_copies()), "no copy of it yet"), 60)
        mcp.unlink()
        self.open_section("Config")
        check_again = self.main().find(role="push button", name="Check again")
        if check_again is not None:
            self.app.click(check_again)
        self.app.click_named("the Config tabs", "page tab", "History")
        first_copies = self.app.wait_for("the switch \"Include first saved copies\"", 20, role="check box",
                                         name="Include first saved copies")
        if not first_copies.state(pyatspi.STATE_CHECKED):
            self.app.click(first_copies)
        path_text = "~/Projects/shop/.mcp.json"
        # The file's rows lie below the window's edge (rows opened before stay
        # open): the filter brings them up.
        search = self.app.wait_for("the History's file filter", 10, role="text", name="Filter by file")
        self.app.click(search)
        press_keys("ctrl+a")
        type_text("shop/.mcp.json")
        row = self.open_history_row(path_text, 0, 1)

        def restorable():
            button = row.find(role="push button", starts="Restore this version")
            current = row.find(name="Current")
            return (button is not None and button.enabled and current is None,
                    "Restore is off" if button is None or not button.enabled else "the row reads \"Current\"")
        wait_until(f"the last version of the deleted {path_text} offered for restore", restorable, 60)
        self.app.click_named("the row's Restore", "push button", "Restore this version\u2026", within=row)
        dialog = wait_until("the Restore confirmation", lambda: next(
            (w for w in self.app.windows() if w.role in ("dialog", "alert")
             and w.find(role="push button", name="Restore") is not None), None), 10)
        self.app.click_named("the confirmation's Restore", "push button", "Restore", within=dialog)
        wait_until(".mcp.json back in shop, byte-identical to its saved copy", lambda: (
            mcp.exists() and mcp.read_bytes() == original,
            f"{len(mcp.read_bytes())} bytes" if mcp.exists() else "still missing"), 20)
        self.app.click(search)
        press_keys("ctrl+a", "BackSpace")

    def claude_code_files(self):
        """Claude Code's MCP files as they are on disk (None for one that isn't there)."""
        paths = [self.home.home / ".claude.json", self.home.shop / ".mcp.json", self.home.home / ".claude" / "settings.json"]
        return {str(path): path.read_bytes() if path.exists() else None for path in paths}

    def step_mcp_copy(self):
        """Inventory: Cursor's server isn't offered as copied to Claude Code, whose command is missing; its files stay."""
        if subprocess.run(["sh", "-c", "command -v claude"], capture_output=True).returncode == 0:
            raise TourFailure("claude is on the tour's PATH, so a copy to Claude Code would work")
        before = self.claude_code_files()
        self.open_section("Config")
        self.app.click_named("the Config tabs", "page tab", "Inventory")
        name = self.text_shown("the MCP card of Cursor's server \"notes\"", 60, name="notes")
        card = next((a for a in name.ancestors() if a.find(name="Make Them Match")), None)
        if card is None:
            raise TourFailure("the card of \"notes\" offers no \"Make Them Match\"")
        # Qt's menu of the button isn't on the accessibility bus: the keys
        # choose its first item that can be chosen, and a copy that could run
        # asks to go ahead in a dialog.
        self.app.click(card.find(name="Make Them Match"))
        time.sleep(1)
        press_keys("Down")
        press_keys("Return")
        time.sleep(2)
        asked = next((w for w in self.app.windows() if w.role in ("dialog", "alert")), None)
        if asked is not None:
            cancel = asked.find(role="push button", name="Cancel")
            if cancel is not None:
                self.app.click(cancel)
            raise TourFailure(f"the copy of \"notes\" to Claude Code is offered as working: {asked.name!r} asked")
        press_keys("Escape")
        after = self.claude_code_files()
        changed = [path for path in before if before[path] != after[path]]
        if changed:
            raise TourFailure(f"Claude Code's files changed: {', '.join(changed)}")

    def step_worktrees(self):
        """Worktrees: shop's card lists the agent's worktree."""
        self.open_section("Worktrees")
        name = self.home.worktree.name
        row = self.text_shown(f"the worktree {name!r}", 60, contains=name)
        # The card is the nearest enclosing group whose header names shop.
        for level, group in enumerate(row.ancestors()):
            if level == 8:
                break
            if any(c.name == "shop" or c.name.startswith("shop, ") for c in group.descendants()
                   if name not in c.text()):
                return
        raise TourFailure(f"the worktree {name!r} is not in a card headed \"shop\"")

    def disk_row(self, timeout=120):
        return self.app.wait_for("the Disk row of shop's node_modules", timeout, role="push button",
                                 starts="shop, ", contains="node_modules")

    def step_disk_scan(self):
        """Disk: the scan ends ("Scanned in") and lists shop's node_modules."""
        if alive(self.left_pid):
            raise TourFailure("the left-behind server still works in shop, so shop is in use; run step 2 or 2p first")
        self.open_section("Disk")
        self.text_shown("the Disk subtitle \"Scanned in …\"", 180, starts="Scanned in")
        row = self.disk_row()
        if "In use" in row.name:
            # A scan that ran while the stopped server still worked in shop.
            self.app.click_named("the Disk header", "push button", "Scan again", timeout=60)
            wait_until("shop's node_modules no longer in use after \"Scan again\"", lambda: (
                lambda found: (found is not None and "In use" not in found.name, found))(
                    self.main().find(role="push button", starts="shop, ", contains="node_modules")), 120)
        self.text_shown("the Disk subtitle \"Scanned in …\"", 180, starts="Scanned in")

    def trash_entries(self):
        """Trash entries (name, original path) from the .trashinfo files."""
        entries = []
        info = self.home.trash / "info"
        for path in sorted(info.glob("*.trashinfo")) if info.is_dir() else []:
            for line in path.read_text().splitlines():
                if line.startswith("Path="):
                    entries.append((path.name[:-len(".trashinfo")], urllib.parse.unquote(line[5:])))
        return entries

    def gio_trash(self):
        listed = subprocess.run(["gio", "trash", "--list"], capture_output=True, text=True, timeout=30)
        return listed.stdout

    def step_clean_up(self):
        """Tick shop's row, Return, "Clean Up": node_modules goes to the Trash (.trashinfo, gio)."""
        self.open_section("Disk")
        row = self.disk_row()
        # The scan ticks what is safe; only shop's node_modules is cleaned here.
        clear = self.main().find(role="push button", name="Clear the selection")
        if clear is not None:
            self.app.click(clear)
            self.text_shown("the action bar reading \"Nothing selected\"", 10, name="Nothing selected")
        self.app.click(row)
        self.text_shown("the action bar reading \"1 selected · …\"", 10, starts="1 selected")
        press_keys("Return")
        clean = self.app.wait_for("the review sheet's \"Clean Up\"", 15, role="push button", name="Clean Up",
                                  enabled=True)
        self.app.click(clean)
        self.text_shown("the cleanup results' Done", 120, role="push button", name="Done")
        node_modules = str(self.home.node_modules)
        if self.home.node_modules.exists():
            raise TourFailure("node_modules is still in shop after the cleanup")
        entries = [name for name, path in self.trash_entries() if path == node_modules]
        if len(entries) != 1:
            raise TourFailure(f"no .trashinfo with Path={node_modules} (found {self.trash_entries()})")
        trashed = self.home.trash / "files" / entries[0]
        if tree_hashes(trashed) != self.home.node_modules_hashes:
            raise TourFailure(f"{trashed} does not hold node_modules' files")
        listing = self.gio_trash()
        if node_modules not in listing:
            raise TourFailure(f"gio trash --list does not list {node_modules}: {listing.strip()!r}")

    def step_selection(self):
        """After cleaning one ticked item the rescan ticks no other; Review moves nothing else to the Trash."""
        self.close_sheets()
        self.open_section("Disk")
        wait_until("the rescan after the cleanup, without shop's node_modules", lambda: (
            self.main().find(starts="Scanned in") is not None
            and self.main().find(role="push button", starts="shop, ", contains="node_modules") is None,
            "still scanning, or shop's node_modules still listed"), 180)
        self.text_shown("the Disk row of the agent's worktree", 30, role="push button",
                        contains=self.home.worktree.name)
        selected = self.main().find(contains=" selected \u00b7 ")
        trashed = self.trash_entries()
        review = self.text_shown("the action bar's Review\u2026", 10, role="push button", name="Review\u2026")
        if review.enabled:
            # Whatever the review holds is what the rescan ticked by itself.
            self.app.click(review)
            clean = self.app.wait_for("the review sheet's \"Clean Up\"", 15, role="push button", name="Clean Up")
            self.app.click(clean)
            self.text_shown("the cleanup results' Done", 120, role="push button", name="Done")
            self.close_sheets()
        if selected is not None or review.enabled:
            raise TourFailure("the rescan ticked what the user hadn't: the action bar read "
                              + repr(selected.name if selected else "Review enabled"))
        if len(trashed) != 1 or self.trash_entries() != trashed:
            raise TourFailure(f"the Trash holds more than node_modules: {self.trash_entries()}")
        if not (self.home.worktree / ".git").exists():
            raise TourFailure(f"the worktree {self.home.worktree} is gone")
        self.text_shown("the action bar reading \"Nothing selected\"", 10, name="Nothing selected")

    def step_put_back(self):
        """"Recently cleaned", "Put Back": node_modules is back, same hashes, out of the Trash."""
        self.close_sheets()
        self.open_section("Disk")
        self.app.click_named("the Disk header", "push button", "Recently cleaned")
        sheet = wait_until("the Recently cleaned sheet", lambda: self.app.window(role="dialog"), 10)
        button = self.app.wait_for("Put Back on shop's entry", 10, role="push button", name="Put Back", within=sheet,
                                   enabled=True)
        self.app.click(button)
        node_modules = str(self.home.node_modules)
        wait_until("node_modules back in shop", lambda: (
            self.home.node_modules.is_dir(), "node_modules is still in the Trash"), 30)
        wait_until("nothing of node_modules left in the Trash", lambda: (
            not any(path == node_modules for _, path in self.trash_entries()), "node_modules is still in the Trash"),
            10)
        if tree_hashes(self.home.node_modules) != self.home.node_modules_hashes:
            raise TourFailure("node_modules is back but its files or hashes differ")
        left = [p.name for p in (self.home.trash / "files").iterdir()] if (self.home.trash / "files").is_dir() else []
        if any(name.startswith("node_modules") for name in left):
            raise TourFailure(f"node_modules is still in the Trash's files: {left}")
        if node_modules in self.gio_trash():
            raise TourFailure("gio trash --list still lists node_modules")
        self.text_shown("shop's entry reading \"Put back\"", 30, starts="shop, ", contains="Put back")

    def step_resume_command(self):
        """Sessions, Search "deploy", "Copy resume command": the clipboard holds it."""
        self.open_section("Sessions")
        self.app.click_named("the Sessions tabs", "page tab", "Search")
        field = self.app.wait_for("the search field", 10, role="text", name="Search prompts and replies")
        self.app.click(field)
        type_text("deploy")
        copy = self.app.wait_for("a result with \"Copy resume command\"", 30, role="push button",
                                 name="Copy resume command", enabled=True)
        self.app.click(copy)
        expected = f"cd {shell_word(str(self.home.shop))} && claude --resume {self.home.session_id}"

        def clipboard():
            read = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, text=True,
                                  timeout=5)
            return (read.stdout == expected, read.stdout)
        wait_until(f"the clipboard holding {expected!r}", clipboard, 10)

    def step_add_folder(self):
        """Settings, "Add folder…", ~/work: the defaults list it, the project count grows."""
        self.open_section("Settings")
        before = int(wait_until("the sidebar's project count", self.sidebar_status, 90).split()[1])
        self.app.click_named("the Watched folders card", "push button", "Add folder\u2026")
        dialog = wait_until("Qt's folder dialog", lambda: self.app.window(name="Add Folder"), 15)
        field = wait_until("the folder dialog's name field", lambda: next(
            (c for c in reversed(dialog.find_all(role="text")) if c.state(pyatspi.STATE_EDITABLE)), None), 10)
        self.app.click(field)
        press_keys("ctrl+a")
        type_text(str(self.home.home / "work"))
        press_keys("Return")
        wait_until("the folder dialog to close", lambda: self.app.window(name="Add Folder") is None, 10)
        wait_until("the user defaults listing \"~/work\"", lambda: (
            "~/work" in self.home.watched_folders(), self.home.watched_folders()), 10)
        wait_until(f"the sidebar reading \"Watching {before + 1} projects\"", lambda: (
            (lambda status: (status[0] and int(status[1].split()[1]) == before + 1, status[1]))(self.sidebar_status())),
            60)

    def selected_section(self, title, timeout):
        wait_until(f"the {title} section selected", lambda: next(
            (c for c in self.main().find_all(role="page tab")
             if (c.name == title or c.name.startswith(title + ", ")) and c.state(pyatspi.STATE_SELECTED)),
            None), timeout)

    def step_link(self):
        """A link opened by the desktop (gio open lanternwick://open/worktrees) shows Worktrees."""
        self.open_section("Overview")
        opened = subprocess.run(["gio", "open", "lanternwick://open/worktrees"], capture_output=True, text=True,
                                timeout=60)
        if opened.returncode != 0:
            raise TourFailure(f"gio open failed: {opened.stderr.strip()}")
        self.selected_section("Worktrees", 30)

    def step_widget(self):
        """The widget from its launcher entry: a click on it shows the Overview."""
        entry = Path(os.environ["HOME"]) / ".local/share/applications/lanternwick-widget.desktop"
        wait_until("the widget's launcher entry", lambda: entry.exists(), 10)
        self.open_section("Ports")
        subprocess.run(["gio", "launch", str(entry)], check=True, timeout=60)
        window = wait_until("the widget's window", lambda: (subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--classname", "^lanternwick-widget$"],
            capture_output=True, text=True).stdout.split() or [None])[0], 30)
        widget_pid = int(subprocess.run(["xdotool", "getwindowpid", window], capture_output=True, text=True,
                                        check=True).stdout.strip())
        try:
            xdotool("mousemove", "--window", window, 60, 60)
            xdotool("click", "1")
            self.selected_section("Overview", 30)
        finally:
            if alive(widget_pid):
                os.kill(widget_pid, signal.SIGTERM)

    def step_quit(self):
        """Quit by its key in the main window (Ctrl+Q): the app ends with status 0 within 10 s."""
        self.close_sheets()
        # A click on a section brings the window to the front, so the key reaches it.
        self.open_section("Overview")
        press_keys("ctrl+q")
        try:
            status = self.app_process.wait(10)
        except subprocess.TimeoutExpired:
            raise TourFailure("the app still runs 10 s after Quit")
        if status != 0:
            raise TourFailure(f"the app ended with status {status}, not 0")


# (key, picture name, method, what it needs before it)
STEPS = [
    ("1", "01-overview", "step_overview", []),
    ("2", "02-stop", "step_stop", []),
    ("2p", "02p-stop-on-ports", "step_stop_on_ports", []),
    ("3", "03-fix-and-undo", "step_fix_and_undo", []),
    ("3h", "03h-history", "step_history", []),
    ("3d", "03d-history-deleted", "step_history_deleted", []),
    ("3m", "03m-mcp-copy", "step_mcp_copy", []),
    ("4a", "04a-worktrees", "step_worktrees", []),
    ("4b", "04b-disk-scan", "step_disk_scan", ["stop"]),
    ("5", "05-clean-up", "step_clean_up", ["4b"]),
    ("5s", "05s-selection", "step_selection", ["5"]),
    ("6", "06-put-back", "step_put_back", ["5"]),
    ("7", "07-resume-command", "step_resume_command", []),
    ("8", "08-add-folder", "step_add_folder", []),
    ("8l", "08l-link", "step_link", []),
    ("8w", "08w-widget", "step_widget", []),
    ("9", "09-quit", "step_quit", []),
]
ORDER = ["1", "2", "2p", "3", "3h", "3d", "3m", "4a", "4b", "5", "5s", "6", "7", "8", "8l", "8w", "9"]


def chosen_steps(text):
    table = {key: (key, picture, method, needs) for key, picture, method, needs in STEPS}
    if not text:
        return [table[key] for key, *_ in STEPS]
    wanted = [part.strip() for part in text.split(",") if part.strip()]
    unknown = [key for key in wanted if key not in table]
    if unknown:
        raise SystemExit(f"tour: unknown steps {', '.join(unknown)}; the steps are {', '.join(ORDER)}")
    changed = True
    while changed:
        changed = False
        for key in list(wanted):
            for need in table[key][3]:
                if need == "stop":
                    if "2" not in wanted and "2p" not in wanted:
                        wanted.append("2")
                        changed = True
                elif need not in wanted:
                    wanted.append(need)
                    changed = True
    return [table[key] for key in ORDER if key in wanted]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--steps", help="comma-separated steps to run, in tour order (default: all)")
    parser.add_argument("--list", action="store_true", help="list the steps and end")
    options = parser.parse_args()
    if options.list:
        for key, picture, method, _ in STEPS:
            print(f"{key:3} {picture:22} {(getattr(Tour, method).__doc__ or '').split(chr(10))[0]}")
        return 0
    steps = chosen_steps(options.steps)

    temporary = os.environ.get("LW_TOUR_ROOT")
    if not temporary or os.environ.get("HOME") != str(Path(temporary) / "home"):
        print("tour: run it through scripts/tour, which makes the fake home and sets HOME to it", file=sys.stderr)
        return 2
    # The app reads the process and socket tables and can stop what it finds:
    # only in namespaces of the tour's own (scripts/tour makes them) does it
    # see nothing but what the tour started.
    own = [os.readlink(f"/proc/self/ns/{kind}") for kind in ("pid", "net")]
    host = os.environ.get("LW_TOUR_HOST_NAMESPACES", "").split()
    if len(host) != 2 or any(mine == theirs for mine, theirs in zip(own, host)):
        print("tour: not in process and network namespaces of its own; run it through scripts/tour", file=sys.stderr)
        return 2
    missing = [tool for tool in REQUIRED_TOOLS if subprocess.run(["sh", "-c", f"command -v {tool}"],
                                                                 capture_output=True).returncode != 0]
    if missing:
        print(f"tour: missing {', '.join(missing)}; run scripts/install-deps tour", file=sys.stderr)
        return 2

    SHOTS.mkdir(parents=True, exist_ok=True)
    for old in [*SHOTS.glob("*.png"), SHOTS / "accessible-tree.txt"]:
        old.unlink(missing_ok=True)
    tour = Tour(temporary)
    started = time.monotonic()
    passed = []
    failed = None
    shown = ""
    def overran(*_):
        raise TourFailure("the tour ran past its 10 minutes after the build")
    try:
        tour.start()
        signal.signal(signal.SIGALRM, overran)
        signal.alarm(600)
        print(f"tour: the app is up after {time.monotonic() - started:.1f} s; steps {', '.join(s[0] for s in steps)}")
        for key, picture, method, _ in steps:
            step_started = time.monotonic()
            try:
                getattr(tour, method)()
            except Exception as error:
                failed = (key, picture, error)
                try:
                    shown = " | ".join(tour.app.shown_texts())
                    (SHOTS / "accessible-tree.txt").write_text(tour.app.tree_text() + "\n")
                except Exception:
                    shown = ""
            shot = SHOTS / f"{picture}.png"
            subprocess.run(["import", "-window", "root", str(shot)], check=False)
            if failed:
                break
            passed.append(key)
            print(f"tour: step {key} passed in {time.monotonic() - step_started:.1f} s ({shot.relative_to(ROOT)})")
    except Exception as error:
        failed = ("start", "start", error)
    finally:
        signal.alarm(0)
        tour.end()

    if failed:
        key, picture, error = failed
        print(f"\ntour: step {key} ({picture}) FAILED: {error}", file=sys.stderr)
        if not isinstance(error, TourFailure):
            traceback.print_exception(error, file=sys.stderr)
        if shown:
            print("tour: the app showed: " + shown, file=sys.stderr)
            print(f"tour: every control it showed is in {(SHOTS / 'accessible-tree.txt').relative_to(ROOT)}",
                  file=sys.stderr)
        print("tour: the app's output (last lines):\n" + tour.app_stderr(), file=sys.stderr)
        print(f"tour: passed {', '.join(passed) or 'none'}; took {time.monotonic() - started:.1f} s", file=sys.stderr)
        return 1
    print(f"tour: all {len(passed)} steps passed ({', '.join(passed)}) in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
