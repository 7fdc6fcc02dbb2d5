"""The fake home the tour runs in, made fresh from the files in home/ beside
this one: a git project "shop" with a skill written with the old front-matter
key, an MCP server whose command is not on the PATH, an agent worktree and a
node_modules left alone for 60 days; a transcript of a session in shop; a
project "api" outside the watched folders; an MCP server of Cursor's, which
can be copied to Claude Code only with a claude command; and user defaults
watching ~/Projects with one extra protected port."""

import hashlib
import json
import os
import random
import subprocess
from pathlib import Path

TEMPLATES = Path(__file__).resolve().parent / "home"
SESSION_ID = "4b7c2e9a-1f3d-4c6b-8a5e-2d9f0b1c3e7a"
WORKTREE = "tour-preview"
OLD = "60 days ago"


def transcript_folder_name(folder):
    # How Claude Code names a project's transcript folder.
    return "".join(c if c.isalnum() else "-" for c in folder)


class FakeHome:
    def __init__(self, home, protected_port):
        self.home = Path(home)
        self.shop = self.home / "Projects" / "shop"
        self.api = self.home / "work" / "api"
        self.skill = self.shop / ".claude" / "skills" / "deploy" / "SKILL.md"
        self.node_modules = self.shop / "node_modules"
        self.worktree = self.shop / ".claude" / "worktrees" / WORKTREE
        self.static = self.home / "static"
        self.defaults = self.home / ".config" / "Lanternwick" / "defaults.json"
        self.data_home = self.home / ".local" / "share"
        self.trash = self.data_home / "Trash"
        self.session_id = SESSION_ID
        self.protected_port = protected_port

    def make(self):
        if self.home.exists() and any(self.home.iterdir()):
            raise RuntimeError(f"{self.home} is not empty; the tour makes its home fresh")
        self.home.mkdir(parents=True, exist_ok=True)
        for folder in (".cache", ".config", ".local/share", ".local/state", "static"):
            (self.home / folder).mkdir(parents=True, exist_ok=True)
        values = {
            "@SHOP@": str(self.shop),
            "@SHOP_FOLDER_NAME@": transcript_folder_name(str(self.shop)),
            "@SESSION_ID@": SESSION_ID,
            "@PROTECTED_PORT@": str(self.protected_port),
            "@SESSION_DATE@": subprocess.run(["date", "-u", "-d", "2 days ago", "+%Y-%m-%d"], check=True,
                                             capture_output=True, text=True).stdout.strip(),
        }
        for source in sorted(TEMPLATES.rglob("*")):
            relative = str(source.relative_to(TEMPLATES))
            for key, value in values.items():
                relative = relative.replace(key, value)
            target = self.home / relative
            if source.is_dir():
                target.mkdir(parents=True, exist_ok=True)
                continue
            target.parent.mkdir(parents=True, exist_ok=True)
            text = source.read_text()
            for key, value in values.items():
                text = text.replace(key, value)
            target.write_text(text)
        self.skill_bytes = self.skill.read_bytes()
        (self.static / "index.html").write_text("<!doctype html><title>Static</title>\n")

        # The agent's worktree branches off before the skill and the MCP
        # server were added, so each finding is found once, in shop.
        self._git_project(self.shop, later=[".claude/skills", ".mcp.json"])
        self._git_project(self.api)
        self._node_modules()
        # The projects were last worked on 60 days ago: git's own records,
        # every file the commits wrote and node_modules.
        for project in (self.shop, self.api):
            self._touch(project, OLD, recursive=True)
        self._touch(self.home / ".claude" / "projects", "2 days ago", recursive=True)
        self.node_modules_hashes = tree_hashes(self.node_modules)

    def _git(self, folder, *arguments, date=None):
        environment = dict(os.environ, GIT_AUTHOR_NAME="Tour", GIT_AUTHOR_EMAIL="tour@example.com",
                           GIT_COMMITTER_NAME="Tour", GIT_COMMITTER_EMAIL="tour@example.com")
        if date:
            environment.update(GIT_AUTHOR_DATE=date, GIT_COMMITTER_DATE=date)
        subprocess.run(["git", "-c", "init.defaultBranch=main", *arguments], cwd=folder, env=environment, check=True,
                       stdout=subprocess.DEVNULL)

    def _git_project(self, folder, later=()):
        date = subprocess.run(["date", "-R", "-d", OLD], check=True, capture_output=True, text=True).stdout.strip()
        self._git(folder, "init", "-q")
        self._git(folder, "add", "-A", "--", ".", *[f":!{path}" for path in later])
        self._git(folder, "commit", "-q", "-m", "First version", date=date)
        if later:
            self._git(folder, "worktree", "add", "-q", "-b", WORKTREE, str(self.worktree))
            self._git(folder, "add", "-A")
            self._git(folder, "commit", "-q", "-m", "Deploy skill and inventory server", date=date)

    def _node_modules(self):
        package = self.node_modules / "left-pad"
        package.mkdir(parents=True)
        (package / "package.json").write_text('{"name": "left-pad", "version": "1.3.0", "main": "index.js"}\n')
        (package / "index.js").write_text("module.exports = (s, n, c = ' ') => String(s).padStart(n, c);\n")
        cache = self.node_modules / ".cache" / "vite"
        cache.mkdir(parents=True)
        # Large enough to be worth cleaning (over a megabyte), the same bytes every run.
        generator = random.Random(71)
        (cache / "deps.bin").write_bytes(generator.randbytes(3 * 1024 * 1024))
        (self.node_modules / ".package-lock.json").write_text('{"name": "shop", "lockfileVersion": 3}\n')

    def _touch(self, path, when, recursive=False):
        paths = [path]
        if recursive:
            paths = [Path(root) / name for root, folders, files in os.walk(path) for name in folders + files] + [path]
        subprocess.run(["touch", "-h", "-d", when, *[str(p) for p in paths]], check=True)

    def watched_folders(self):
        settings = json.loads(self.defaults.read_text()).get("Lanternwick.settings", {})
        return settings.get("watchedFolders", [])


def tree_hashes(folder):
    """Every file below the folder by its relative path, with its SHA-256."""
    hashes = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = Path(root) / name
            hashes[str(path.relative_to(folder))] = hashlib.sha256(path.read_bytes()).hexdigest()
    return hashes
