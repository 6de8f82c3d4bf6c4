#!/usr/bin/env python3
"""The windowed demo's guards, without Windows: the port it serves on, and its end
as soon as the updater's log says that the run stopped.
    python3 demo_test.py
"""
import contextlib
import os
import shutil
import socket
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "scripts"))

import demo  # noqa: E402


@contextlib.contextmanager
def listening(address, port=0):
    """A program that holds a port on `address`, as the demo would meet one."""
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    with socket.socket(family, socket.SOCK_STREAM) as s:
        s.bind((address, port))
        s.listen()
        yield s.getsockname()[1]


def has_ipv6_loopback():
    try:
        with listening("::1"):
            return True
    except OSError:
        return False


class PortTest(unittest.TestCase):
    def test_a_held_port_is_refused_or_replaced(self):
        addresses = ["127.0.0.1"] + (["::1"] if has_ipv6_loopback() else [])
        for address in addresses:
            with self.subTest(address=address), listening(address) as held:
                self.assertTrue(demo.port_in_use(held))
                with self.assertRaises(SystemExit) as refused:
                    demo.choose_port({"DEMO_PORT": str(held)})
                self.assertIn("port %d (DEMO_PORT) is in use" % held, str(refused.exception))
        with listening("127.0.0.1") as held:
            pass
        self.assertEqual(demo.choose_port({"DEMO_PORT": str(held)}), held)
        with self.assertRaises(SystemExit) as refused:
            demo.choose_port({"DEMO_PORT": "80x"})
        self.assertIn("not a port number", str(refused.exception))

    def test_the_default_port_held_gives_another(self):
        try:
            holder = listening("127.0.0.1", demo.DEFAULT_PORT)
            holder.__enter__()
        except OSError:
            holder = None  # something holds it already, which is the case under test
        try:
            port = demo.choose_port({})
            self.assertNotEqual(port, demo.DEFAULT_PORT)
            self.assertFalse(demo.port_in_use(port))
        finally:
            if holder:
                holder.__exit__(None, None, None)


class FakeShot:
    def __init__(self, status):
        self.status = status

    def read_text(self, box):
        return self.status

    def save(self, path):
        with open(path, "w") as f:
            f.write(self.status)


class FakeWindow:
    """An updater that shows its install prompt, is clicked, and stops at once
    with a connection failure, as on a port that another program holds."""

    def __init__(self, prefix, display, exe, folder, base_url, key, dpi):
        self.clicked = None
        self.killed = False

    def wait_shown(self, test):
        pass

    def status_box(self):
        return None

    def screenshot(self):
        return FakeShot("Install the game?" if not self.clicked else "Cannot reach the update server")

    def click_dips(self, x, y):
        self.clicked = time.time()

    def log_since_start(self):
        if self.clicked and time.time() - self.clicked > 0.3:
            return "12:00:01 update run\n12:00:01 STOPPED (20): could not reach the update host (12157).\n"
        return "12:00:00 start\n"

    def kill(self):
        self.killed = True


class StoppedRunTest(unittest.TestCase):
    def test_the_demo_ends_at_once_with_the_line_and_a_screenshot(self):
        shots = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, shots)
        original = demo.UpdaterWindow, demo.SHOTS
        demo.UpdaterWindow, demo.SHOTS = FakeWindow, shots
        self.addCleanup(setattr, demo, "UpdaterWindow", original[0])
        self.addCleanup(setattr, demo, "SHOTS", original[1])
        started = time.time()
        with self.assertRaises(SystemExit) as ended:
            demo.drive(display=None, updater="VelmoraUpdater.exe", port=18500)
        self.assertLess(time.time() - started, 5)
        message = str(ended.exception)
        self.assertIn("STOPPED (20): could not reach the update host (12157).", message)
        self.assertIn("https://localhost:18500/", message)
        failed = [name for name in os.listdir(shots) if name.endswith("-failed.png")]
        self.assertEqual(len(failed), 1, os.listdir(shots))
        self.assertIn(os.path.join(shots, failed[0]), message)
        with open(os.path.join(shots, failed[0])) as f:
            self.assertEqual(f.read(), "Cannot reach the update server")


if __name__ == "__main__":
    unittest.main()
