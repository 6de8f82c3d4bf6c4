#!/usr/bin/env python3
"""The studio guide's recipes, run as they stand, so that they stay true:
    VUP_SIGN_EXE=some.exe VUP_WINE_PREFIX_PARENT=DIR python3 recipes_test.py
Each recipe is the code block after a "<!-- recipe: NAME -->" line in docs/studio.md.
The throw-away certificate signs a program that osslsigncode verify then accepts
with -CAfile (and not without it); the Wine recipe puts a private CA into a
prefix's ROOT store, where Wine's own certutil puts nothing.
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GUIDE = os.path.join(ROOT, "docs", "studio.md")
EXE = os.environ.get("VUP_SIGN_EXE", "")
WINE_RUN = os.path.join(ROOT, "cmake", "wine-run")


def recipe(name):
    with open(GUIDE) as f:
        text = f.read()
    found = re.search(r"<!-- recipe: %s -->\n```\n(.*?)```" % re.escape(name), text, re.S)
    if not found:
        raise AssertionError("docs/studio.md has no recipe %r" % name)
    return found.group(1)


def bash(script, cwd, env=None):
    return subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=cwd, capture_output=True, text=True,
                          env={**os.environ, **(env or {})}, timeout=300)


class RecipesTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="vup-recipes-")
        self.addCleanup(shutil.rmtree, self.work, True)

    @unittest.skipUnless(EXE, "VUP_SIGN_EXE names no program to sign")
    def test_throw_away_certificate_signs_and_verifies_with_its_ca_file(self):
        made = bash(recipe("throw-away-certificate"), self.work)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "studio.key")), "the bare key is left behind")
        sign = subprocess.run([os.path.join(ROOT, "scripts", "codesign"), "sign", "--cert", "studio.p12",
                               "--password-file", "studio.pass", "--name", "VelmoraUpdater", EXE,
                               "VelmoraUpdater.exe"], cwd=self.work, capture_output=True, text=True)
        self.assertEqual(sign.returncode, 0, sign.stderr)

        verified = bash(recipe("verify-signature"), self.work)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        # What the guide says -CAfile is for: without it the same check fails.
        bare = subprocess.run(["osslsigncode", "verify", "-in", "VelmoraUpdater.exe"], cwd=self.work,
                              capture_output=True, text=True)
        self.assertNotEqual(bare.returncode, 0)

    def test_wine_recipe_trusts_the_ca_where_certutil_does_not(self):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                        "-days", "30", "-subj", "/CN=Staging CA", "-addext", "basicConstraints=critical,CA:TRUE",
                        "-addext", "keyUsage=critical,keyCertSign", "-keyout", "ca.key", "-out", "ca.pem"],
                       cwd=self.work, check=True, capture_output=True)
        thumbprint = subprocess.run(["openssl", "x509", "-in", "ca.pem", "-noout", "-fingerprint", "-sha1"],
                                    cwd=self.work, check=True, capture_output=True, text=True).stdout
        thumbprint = thumbprint.split("=", 1)[1].strip().replace(":", "")
        prefix = os.path.join(self.work, "prefix")
        env = {"WINEPREFIX": prefix, "WINEDEBUG": "-all"}
        subprocess.run([WINE_RUN, "--make-prefix", prefix], check=True, env={**os.environ, **env})
        self.addCleanup(subprocess.run, ["wineserver", "-k"], env={**os.environ, **env}, capture_output=True)

        def trusted():
            subprocess.run(["wineserver", "-w"], env={**os.environ, **env}, capture_output=True)
            with open(os.path.join(prefix, "system.reg"), encoding="utf-8", errors="replace") as f:
                return thumbprint in f.read().upper()

        bash("wine certutil -addstore Root ca.pem", self.work, env)
        self.assertFalse(trusted(), "Wine's certutil adds the CA now: the guide's Wine recipe can say certutil")
        # The recipe's commands name the clone's files: they run in the clone, with the CA beside them.
        script = recipe("wine-trust").replace("ca.pem", os.path.join(self.work, "ca.pem")).replace(
            "ca.der", os.path.join(self.work, "ca.der"))
        done = bash(script, ROOT, env)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertTrue(trusted(), "the CA is not in the prefix's ROOT store")


if __name__ == "__main__":
    unittest.main()
