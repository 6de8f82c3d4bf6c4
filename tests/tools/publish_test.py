#!/usr/bin/env python3
"""velmora-publish build on its own: what a release carries and what it refuses.

    publish_test.py VELMORA_PUBLISH
"""
import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from launcher_trust import MARKER, fake_launcher  # noqa: E402

PUBLISH = sys.argv[1] if len(sys.argv) > 1 else ""
FLOOR = 1794484334
URL = "https://updates.velmora-game.com/live/"
OTHER_KEY = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo="


def write(folder, relative, content):
    path = os.path.join(folder, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content if isinstance(content, bytes) else content.encode())
    return path


class PublishBuildTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vup-publish-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.key = os.path.join(self.work, "release.key")
        keygen = subprocess.run([PUBLISH, "keygen", "--secret-key", self.key], capture_output=True, text=True)
        self.assertEqual(keygen.returncode, 0, keygen.stderr)
        self.public_key = keygen.stdout.strip()
        self.game = os.path.join(self.work, "game")
        self.out = os.path.join(self.work, "site")
        write(self.game, "KSLv41.exe", b"MZ game")
        write(self.game, "Data/Map.rk", b"map")

    def build(self, *extra):
        return subprocess.run([PUBLISH, "build", "--game", self.game, "--out", self.out, "--secret-key", self.key,
                               "--seq", str(FLOOR + 1)] + list(extra), capture_output=True, text=True)

    def manifest(self):
        verify = subprocess.run([PUBLISH, "verify", "--out", self.out, "--public-key", self.public_key],
                                capture_output=True, text=True)
        self.assertEqual(verify.returncode, 0, verify.stderr)
        with open(os.path.join(self.out, "manifest.json")) as f:
            payload = base64.b64decode(json.load(f)["payload"])
        return {entry["path"]: entry for entry in json.loads(payload)["files"]}

    def assert_refused(self, run, *texts):
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        for text in texts:
            self.assertIn(text, run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.out, "manifest.json")))

    def test_launcher_joins_the_release_under_its_name(self):
        program = fake_launcher(URL, [self.public_key], "1.2")
        launcher = write(self.work, "build/Velmora-1.2.exe", program)
        run = self.build("--launcher", launcher)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("launcher %s:\n  update address: %s\n  public key: %s (signs this release)\n  version: 1.2\n"
                      % (launcher, URL, self.public_key), run.stdout)
        files = self.manifest()
        self.assertEqual(sorted(files), ["Data/Map.rk", "KSLv41.exe", "VelmoraUpdater.exe"])
        entry = files["VelmoraUpdater.exe"]
        digest = hashlib.sha256(program).hexdigest()
        self.assertEqual((entry["sha256"], entry["size"], entry.get("keep_local", False)),
                         (digest, len(program), False))
        self.assertTrue(os.path.exists(os.path.join(self.out, "files", digest)))

        # verify shows the launcher, and refuses it for a key it does not know.
        verify = subprocess.run([PUBLISH, "verify", "--out", self.out, "--public-key", self.public_key],
                                capture_output=True, text=True)
        self.assertIn("launcher VelmoraUpdater.exe (files/%s):\n  update address: %s\n  public key: %s (signs this "
                      "release)\n  version: 1.2\n" % (digest, URL, self.public_key), verify.stdout)
        other_key = os.path.join(self.work, "other.key")
        other = subprocess.run([PUBLISH, "keygen", "--secret-key", other_key], capture_output=True, text=True)
        run = self.build("--launcher", launcher, "--secret-key", other_key, "--seq", str(FLOOR + 2))
        self.assertEqual(run.returncode, 0, run.stderr)
        verify = subprocess.run([PUBLISH, "verify", "--out", self.out, "--public-key", other.stdout.strip()],
                                capture_output=True, text=True)
        self.assertEqual(verify.returncode, 1, verify.stdout)
        self.assertIn("VelmoraUpdater.exe (files/%s) knows the public key %s, but this release is signed with %s"
                      % (digest, self.public_key, other.stdout.strip()), verify.stderr)

    def test_launcher_refusals(self):
        not_a_program = write(self.work, "notes.txt", "MX: not a program")
        cases = [
            ("not a Windows program", ["--launcher", not_a_program], None,
             ["notes.txt is not a Windows program (it does not begin with \"MZ\")"]),
            ("missing", ["--launcher", os.path.join(self.work, "missing.exe")], None, ["--launcher: cannot read"]),
            ("in the game folder without --launcher", [], "VelmoraUpdater.exe",
             ["VelmoraUpdater.exe: the launcher is not taken from the game folder", "--launcher FILE"]),
            ("in the game folder in other letters", [], "velmoraupdater.EXE", ["velmoraupdater.EXE: ", "--launcher"]),
            ("in the game folder and given",
             ["--launcher", write(self.work, "new.exe", fake_launcher(URL, [self.public_key]))],
             "VelmoraUpdater.exe", ["VelmoraUpdater.exe: the launcher comes from --launcher"]),
        ]
        for name, extra, in_game, texts in cases:
            with self.subTest(name):
                if in_game:
                    write(self.game, in_game, b"MZ the studio's copy")
                try:
                    self.assert_refused(self.build(*extra), *texts)
                finally:
                    if in_game:
                        os.remove(os.path.join(self.game, in_game))

    def test_only_a_launcher_that_can_update_from_the_release_ships(self):
        """A launcher that every player would swap in, and that could then take no
        release again, is refused with the reason; the right one is accepted."""
        with open(PUBLISH, "rb") as f:
            publisher = f.read()
        # The publisher holds the marker it looks for, yet carries no block; behind
        # "MZ" it stands for velmora-publish.exe.
        self.assertIn(MARKER, publisher)
        cases = [
            ("a text file that begins with MZ", b"MZ and then some notes\n",
             ["is not a VelmoraUpdater launcher: it carries no update address or key"]),
            ("velmora-publish itself", b"MZ" + publisher,
             ["is not a VelmoraUpdater launcher: it carries no update address or key"]),
            ("a development build without a key", fake_launcher(URL, []),
             ["is a development build: it carries no public key, so it refuses every release"]),
            ("a development build with the placeholder address", fake_launcher("https://updates.invalid/",
                                                                               [self.public_key]),
             ["is a development build: its update address https://updates.invalid/ is a placeholder"]),
            ("a launcher built for another key", fake_launcher(URL, [OTHER_KEY]),
             ["knows the public key %s, but this release is signed with %s" % (OTHER_KEY, self.public_key)]),
        ]
        for name, program, texts in cases:
            with self.subTest(name):
                launcher = write(self.work, "VelmoraUpdater.exe", program)
                self.assert_refused(self.build("--launcher", launcher), "--launcher: " + launcher, *texts)
        # Knowing the next key as well is fine, so long as one of them signs.
        launcher = write(self.work, "VelmoraUpdater.exe", fake_launcher(URL, [OTHER_KEY, self.public_key], "1.3"))
        run = self.build("--launcher", launcher)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("  public key: %s\n  public key: %s (signs this release)\n  version: 1.3\n"
                      % (OTHER_KEY, self.public_key), run.stdout)
        self.assertIn("VelmoraUpdater.exe", self.manifest())

    def test_version(self):
        run = subprocess.run([PUBLISH, "--version"], capture_output=True, text=True)
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertRegex(run.stdout, r"^velmora-publish (0|[1-9][0-9]*)(\.(0|[1-9][0-9]*)){1,3}\n$")

    def test_names_the_updater_keeps_are_refused(self):
        for name in ("VelmoraUpdater.state.json", "VelmoraUpdater.state.json.tmp", "VelmoraUpdater.installing",
                     "velmoraupdater.installing.TMP", "Data/Map.rk.vup-part", "VelmoraUpdater.exe.old",
                     "VelmoraUpdater.exe.3.old"):
            with self.subTest(name):
                path = write(self.game, name, "x")
                try:
                    self.assert_refused(self.build(), name + ": this name belongs to the updater itself")
                finally:
                    os.remove(path)

    def test_options_file_is_kept_by_the_players(self):
        write(self.game, "Quillfen.ini", "[screen]\nwidth=1024\n")
        write(self.game, "Data/quillfen.ini", "not the options file\n")
        run = self.build()
        self.assertEqual(run.returncode, 0, run.stderr)
        said = [l for l in run.stdout.splitlines() if "keep_local" in l]
        self.assertEqual(said, ["Quillfen.ini is the game's options file: marked keep_local, so that players keep "
                                "their options"])
        files = self.manifest()
        self.assertTrue(files["Quillfen.ini"].get("keep_local"))
        self.assertNotIn("keep_local", files["Data/quillfen.ini"])

        # Asked for anyway: kept, and nothing to say.
        run = subprocess.run([PUBLISH, "build", "--game", self.game, "--out", self.out, "--secret-key", self.key,
                              "--seq", str(FLOOR + 2), "--keep-local", "quillfen.ini"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertNotIn("keep_local", run.stdout)
        self.assertTrue(self.manifest()["Quillfen.ini"].get("keep_local"))


class UploadReportTest(unittest.TestCase):
    """What build says must go up: the contents that the tree's current manifest lacks."""

    setUp = PublishBuildTest.setUp

    def build_at(self, seq=None):
        args = [PUBLISH, "build", "--game", self.game, "--out", self.out, "--secret-key", self.key]
        run = subprocess.run(args + (["--seq", str(seq)] if seq else []), capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout

    def test_new_files_and_their_bytes(self):
        write(self.game, "Data/Copy.rk", b"map")  # the same bytes as Data/Map.rk: one upload
        first = self.build_at(FLOOR + 1)
        self.assertIn("to upload: 2 new files of 0.0 MB into files/ (a new tree: all of it), then manifest.json", first)

        world = b"w" * (3 << 20)
        write(self.game, "Data/World.rk", world)
        write(self.game, "Data/Map.rk", b"map, changed")
        second = self.build_at(FLOOR + 2)
        self.assertIn("to upload: 2 new files of 3.0 MB into files/ (new since the tree's current manifest)", second)
        listed = [line.split()[0] for line in second.splitlines() if line.startswith("  files/")]
        self.assertEqual(sorted(listed), sorted("files/" + hashlib.sha256(data).hexdigest()
                                                for data in (world, b"map, changed")))
        self.assertNotIn(hashlib.sha256(b"MZ game").hexdigest(), second)

        self.assertIn("to upload: manifest.json alone", self.build_at(FLOOR + 3))

    def test_seq_refusals_name_the_way_out(self):
        self.build_at(FLOOR + 5)
        cases = [
            ("the same seq given", ["--seq", str(FLOOR + 5)], "Give --seq %d or larger" % (FLOOR + 6)),
            ("a seq below the tree's", ["--seq", str(FLOOR + 4)], "Give --seq %d or larger" % (FLOOR + 6)),
        ]
        for name, args, message in cases:
            with self.subTest(name):
                run = subprocess.run([PUBLISH, "build", "--game", self.game, "--out", self.out, "--secret-key",
                                      self.key] + args, capture_output=True, text=True)
                self.assertEqual(run.returncode, 1)
                self.assertIn(message, run.stderr)

    def test_a_second_build_in_the_same_second(self):
        # Two builds without --seq until both fall in one second (the first try, nearly always).
        for _ in range(5):
            shutil.rmtree(self.out, ignore_errors=True)
            self.build_at()
            run = subprocess.run([PUBLISH, "build", "--game", self.game, "--out", self.out, "--secret-key", self.key],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                break
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn("in this same second: wait a second and build again, or give --seq", run.stderr)


if __name__ == "__main__":
    if not PUBLISH:
        sys.exit("usage: publish_test.py VELMORA_PUBLISH")
    unittest.main(argv=sys.argv[:1], verbosity=2)
