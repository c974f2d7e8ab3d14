#!/usr/bin/env python3
"""The window's start as a user sees it: a new process on a document given on
the command line, to the plot drawn and to the final picture.

    /usr/bin/python3 bench/window_start.py BUILD DOC [DOC ...] [--repeat 7]
        [--cpus 3,4,5,6,7]

Starts Xvfb (1280x1024, no window manager), then for each run and document in
turn (alternated) starts `quiverscope-recorder DOC` pinned with taskset, and
polls screenshots of the root window (XGetImage through Xlib) from the spawn
on. The plot is drawn at the first screenshot with curve pixels (pure red, the
X axis' colour) in it; the final picture is the first screenshot that equals
the one the window shows once it has been still for a second. Each time is
from the spawn, so it includes the process start, the load and the window's
own timers; its resolution is one screenshot (a few milliseconds). Prints the
medians. Not a test: the figures go to bench/README.md.
"""

import argparse
import ctypes
import ctypes.util
import os
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

DISPLAY = ":57"


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.c_void_p),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class Screen:
    def __init__(self, display):
        self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        for _ in range(200):
            self.d = self.x.XOpenDisplay(display.encode())
            if self.d:
                break
            time.sleep(0.02)
        if not self.d:
            sys.exit("no X display " + display)
        self.root = self.x.XDefaultRootWindow(self.d)

    def shot(self):
        img = self.x.XGetImage(self.d, self.root, 0, 0, 1280, 1024, 0xFFFFFFFF, 2)  # ZPixmap
        i = img.contents
        data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        self.x.XFree(i.data)
        self.x.XFree(img)
        return data


RED = b"\x00\x00\xff"  # blue, green, red of a 32-bit pixel


def one_run(screen, app, doc, cpus, env):
    start = time.perf_counter()
    proc = subprocess.Popen(["taskset", "-c", cpus, app, doc], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    plot = None
    shots = []  # (time, crc)
    still_since = None
    last = None
    while time.perf_counter() - start < 20:
        data = screen.shot()
        t = time.perf_counter() - start
        crc = zlib.crc32(data)
        if plot is None and data.count(RED) > 200:
            plot = t
        shots.append((t, crc))
        if crc != last:
            last = crc
            still_since = t
        elif plot is not None and t - still_since > 1.0:
            break
    proc.terminate()
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    final = next(t for t, c in shots if c == last)
    return plot, final


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("docs", nargs="+")
    p.add_argument("--repeat", type=int, default=7)
    p.add_argument("--cpus", default="3,4,5,6,7")
    a = p.parse_args()
    app = os.path.join(a.build, "app", "quiverscope-recorder")
    xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        screen = Screen(DISPLAY)
        home = tempfile.mkdtemp(prefix="quiver-window-start-")
        env = dict(os.environ, DISPLAY=DISPLAY, HOME=home, XDG_CONFIG_HOME=home,
                   QT_QPA_PLATFORM="xcb")
        results = {doc: ([], []) for doc in a.docs}
        for doc in a.docs:  # warm the page cache and the fonts' caches
            one_run(screen, app, doc, a.cpus, env)
        for _ in range(a.repeat):
            for doc in a.docs:
                plot, final = one_run(screen, app, doc, a.cpus, env)
                results[doc][0].append(plot if plot is not None else float("nan"))
                results[doc][1].append(final)
        for doc, (plots, finals) in results.items():
            print(f"{os.path.basename(doc)}: plot {statistics.median(plots) * 1e3:.0f} ms, "
                  f"final picture {statistics.median(finals) * 1e3:.0f} ms "
                  f"(plots {', '.join(f'{x * 1e3:.0f}' for x in plots)})")
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
