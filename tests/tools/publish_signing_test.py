#!/usr/bin/env python3
"""velmora-publish: what a release must never carry (a secret key, its own tree),
and releases signed with more than one key.

    publish_signing_test.py VELMORA_PUBLISH
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PUBLISH = sys.argv[1] if len(sys.argv) > 1 else ""
FLOOR = 1794484334


def run(*args):
    return subprocess.run([PUBLISH, *args], capture_output=True, text=True)


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content if isinstance(content, bytes) else content.encode())
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def listing(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _, names in os.walk(folder) for name in names)


class Release(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vup-signing-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.game = os.path.join(self.work, "game")
        write(os.path.join(self.game, "KSLv41.exe"), b"MZ game")
        write(os.path.join(self.game, "Data", "Map.rk"), b"map")
        self.out = os.path.join(self.work, "site")

    def keygen(self, path):
        made = run("keygen", "--secret-key", path)
        self.assertEqual(made.returncode, 0, made.stderr)
        return made.stdout.strip()

    def build(self, *keys, out=None, seq=FLOOR + 1):
        args = ["build", "--game", self.game, "--out", out or self.out, "--seq", str(seq)]
        for key in keys:
            args += ["--secret-key", key]
        return run(*args)


class Secrets(Release):
    def test_secrets_and_trees_in_the_game_folder_are_refused_before_anything_is_written(self):
        outside = os.path.join(self.work, "release.key")
        self.keygen(outside)
        key_text = read(outside)
        old_form = write(os.path.join(self.work, "old.key"), base64.b64encode(bytes(range(32))) + b"\n")

        def key_in_game():
            inside = os.path.join(self.game, "release.key")
            self.keygen(inside)
            return inside, "release.key is the secret key file given with --secret-key; a release must never " \
                           "carry it. Move it out of the game folder"

        def link_to_old_form_key():
            # The same file under another name, whose text no rule could tell from a public key.
            os.makedirs(os.path.join(self.game, "Data"))
            os.link(old_form, os.path.join(self.game, "Data", "notes.txt"))
            return old_form, "Data/notes.txt is the secret key file given with --secret-key"

        def copy(name, content):
            def make():
                write(os.path.join(self.game, name), content)
                return outside, name + " holds a secret key (it begins with \"VELMORA-SECRET-KEY-\"); a release " \
                                       "must never carry one. Move it out of the game folder"
            return make

        def tree_inside(folder):
            def make():
                out = os.path.normpath(os.path.join(self.game, folder))
                os.makedirs(out, exist_ok=True)
                return outside, "--out " + out + " is inside the game folder " + self.game + \
                       "; the next release would carry this tree. Give --out a folder outside the game folder"
            return make

        cases = [
            ("the key file itself", key_in_game, None),
            ("a hard link to an old-form key", link_to_old_form_key, None),
            ("a copy under another name", copy("Data/backup.txt", key_text), None),
            ("a copy an editor saved", copy("Data/key.txt", b"\xef\xbb\xbf\r\n" + key_text.replace(b"\n", b"\r\n")),
             None),
            ("an empty --out in the game folder", tree_inside("site"), "site"),
            ("--out is the game folder", tree_inside("."), "."),
            ("--out below a game folder", tree_inside("Data/upload"), "Data/upload"),
        ]
        for name, make, out in cases:
            with self.subTest(name):
                shutil.rmtree(self.game)
                write(os.path.join(self.game, "KSLv41.exe"), b"MZ game")
                shutil.rmtree(self.out, True)
                key, said = make()
                before = listing(self.game)
                built = self.build(key, out=os.path.join(self.game, out) if out else None)
                self.assertEqual(built.returncode, 1, built.stdout + built.stderr)
                self.assertIn(said, built.stderr)
                self.assertEqual(listing(self.game), before)  # nothing written into the game folder
                self.assertFalse(os.path.exists(self.out))  # nor a tree made

    def test_an_earlier_tree_in_the_game_folder_is_refused(self):
        key = os.path.join(self.work, "release.key")
        self.keygen(key)
        self.assertEqual(self.build(key).returncode, 0)
        shutil.move(self.out, os.path.join(self.game, "site"))
        built = self.build(key, out=os.path.join(self.game, "site"), seq=FLOOR + 2)
        self.assertEqual(built.returncode, 1)
        self.assertIn("is inside the game folder", built.stderr)

    def test_verify_fails_on_a_tree_that_holds_a_secret_key(self):
        key = os.path.join(self.work, "release.key")
        public = self.keygen(key)
        self.assertEqual(self.build(key).returncode, 0)
        self.assertEqual(run("verify", "--out", self.out, "--public-key", public).returncode, 0)
        # As an older publisher, or a copy by hand, may have left it.
        write(os.path.join(self.out, "files", "0" * 64), read(key))
        verified = run("verify", "--out", self.out, "--public-key", public)
        self.assertEqual(verified.returncode, 1, verified.stdout)
        self.assertIn("files/" + "0" * 64 + " holds a secret key (it begins with \"VELMORA-SECRET-KEY-\"); delete "
                      "it before uploading", verified.stderr)
        self.assertIn("1 file of the tree holds a secret key; the tree must not be uploaded", verified.stderr)


class SeveralKeys(Release):
    def setUp(self):
        super().setUp()
        self.keys = [os.path.join(self.work, name) for name in ("old.key", "new.key", "other.key")]
        self.public = [self.keygen(key) for key in self.keys]

    def envelope(self):
        with open(os.path.join(self.out, "manifest.json")) as f:
            return json.load(f)

    def verify(self, *public):
        args = ["verify", "--out", self.out]
        for key in public:
            args += ["--public-key", key]
        return run(*args)

    def test_the_first_key_writes_sig_and_each_further_one_an_entry_of_sigs(self):
        built = self.build(self.keys[0], self.keys[1], self.keys[2])
        self.assertEqual(built.returncode, 0, built.stderr)
        envelope = self.envelope()
        self.assertEqual(sorted(envelope), ["payload", "sig", "sigs"])
        self.assertEqual(len(envelope["sig"]), 88)
        # Exactly the shape other tools may write: the key, then its signature.
        self.assertEqual([sorted(entry) for entry in envelope["sigs"]], [["key", "sig"], ["key", "sig"]])
        self.assertEqual([entry["key"] for entry in envelope["sigs"]], self.public[1:])
        self.assertEqual([len(entry["sig"]) for entry in envelope["sigs"]], [88, 88])
        # A launcher that knows any one of the keys reads the tree; verify checks each key given.
        for public in ([self.public[0]], [self.public[1]], [self.public[2]], self.public):
            self.assertEqual(self.verify(*public).returncode, 0, public)
        stranger = os.path.join(self.work, "stranger.key")
        refused = self.verify(self.public[1], self.keygen(stranger))
        self.assertEqual(refused.returncode, 1)
        self.assertIn("manifest.json: the update could not be trusted with the key", refused.stderr)

    def test_one_key_writes_no_sigs(self):
        self.assertEqual(self.build(self.keys[1]).returncode, 0)
        self.assertEqual(sorted(self.envelope()), ["payload", "sig"])
        self.assertEqual(self.verify(self.public[1]).returncode, 0)
        self.assertEqual(self.verify(self.public[0]).returncode, 1)

    def test_a_key_given_twice_is_refused(self):
        copy = write(os.path.join(self.work, "copy.key"), read(self.keys[0]))
        built = self.build(self.keys[0], self.keys[1], copy)
        self.assertEqual(built.returncode, 1)
        self.assertIn("--secret-key " + copy + " holds the same key as --secret-key " + self.keys[0] +
                      "; give each key once", built.stderr)
        self.assertFalse(os.path.exists(self.out))


if __name__ == "__main__":
    if not PUBLISH:
        sys.exit("usage: publish_signing_test.py VELMORA_PUBLISH")
    unittest.main(argv=sys.argv[:1], verbosity=2)
