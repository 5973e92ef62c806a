#!/usr/bin/env python3
"""Starts the program and prints, in milliseconds, how long it took until the page's first
content is on the screen (drawn pixels near the window's top left corner), then the resident
memory of the program and its helper processes after it has been idle.

    first_paint.py BINARY [IDLE_SECONDS]

With a reference program (build/release/host/quorvel_bare_view: a bare window with one small
page), starts the two in turn and prints the program's first paint as a ratio to the
reference's: the median of the ratios of each pair, so that a machine busy with other work
slows both sides of a pair alike. The order alternates (A B, B A, ...) so that neither side
always runs on the heels of the other, and one unmeasured start of each comes first: the first
start in a session also brings up session services (the accessibility bus) that every later
start finds running. The spread of the pair ratios comes with the median; to see the noise of
the measurement itself, give the reference as both programs (A A). LOAD keeps that many
processes spinning meanwhile.

    first_paint.py BINARY --reference REFERENCE [--pairs N] [--load LOAD]

Each start gets fresh XDG data, cache and config folders. Runs under an X display
(scripts/with-services). Prints one JSON object.
"""
import argparse
import ctypes
import json
import multiprocessing
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ZPIXMAP = 2


def x11():
    lib = ctypes.cdll.LoadLibrary("libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XGetImage.restype = ctypes.c_void_p
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XGetPixel.restype = ctypes.c_ulong
    lib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    return lib


def has_content(lib, display, root, x, y, w, h):
    """True once the region holds drawn content: a blank window or an empty web view is one
    flat colour, while the page's top (title, icon, text) has pixels far from the main colour."""
    img = lib.XGetImage(display, root, x, y, w, h, 0xFFFFFFFF, ZPIXMAP)
    if not img:
        return False
    pixels = []
    for py in range(0, h, 2):
        for px in range(0, w, 2):
            p = lib.XGetPixel(img, px, py)
            pixels.append(((p >> 16) & 255, (p >> 8) & 255, p & 255))
    # The image is not freed: the probe is a short-lived process.
    counts = {}
    for c in pixels:
        counts[c] = counts.get(c, 0) + 1
    main = max(counts, key=counts.get)
    if main == (0, 0, 0) and counts[main] == len(pixels):
        return False  # nothing mapped yet: the bare root window
    far = sum(1 for c in pixels if abs(c[0] - main[0]) + abs(c[1] - main[1]) + abs(c[2] - main[2]) > 90)
    return far >= 20


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def name_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def descendants(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            kids = [int(k) for k in f.read().split()]
    except OSError:
        return []
    out = []
    for k in kids:
        out.append(k)
        out.extend(descendants(k))
    return out


def measure(lib, display, root, binary, idle=0.0, env=None):
    """One start of BINARY: its first paint in ms (None if nothing showed within 30 s) and,
    after IDLE seconds, the resident memory of it and its helpers."""
    # The 1440x1000 window is centred on the 1920x1200 screen at (240, 100); the page draws
    # its title and first text near the window's top left corner.
    region = (240, 100, 400, 110)
    start = time.monotonic()
    proc = subprocess.Popen([binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    painted = None
    try:
        while time.monotonic() - start < 30 and proc.poll() is None:
            if has_content(lib, display, root, *region):
                painted = (time.monotonic() - start) * 1000
                break
            time.sleep(0.005)
        result = {"first_paint_ms": round(painted, 1) if painted is not None else None}
        if idle > 0 and painted is not None:
            time.sleep(idle)
            procs = [proc.pid] + descendants(proc.pid)
            result["rss_kib"] = {f"{name_of(p)}[{p}]": rss_kib(p) for p in procs}
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return result


def fresh_profile_env():
    root = tempfile.mkdtemp(prefix="quorvel-paint-")
    env = dict(os.environ)
    for key, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config")):
        env[key] = os.path.join(root, sub)
        os.makedirs(env[key])
    return root, env


def spin(stop):
    while not stop.is_set():
        pass


def pairs(lib, display, root, binary, reference, count, load):
    stop = multiprocessing.Event()
    spinners = [multiprocessing.Process(target=spin, args=(stop,), daemon=True) for _ in range(load)]
    for p in spinners:
        p.start()
    def start_once(path):
        folder, env = fresh_profile_env()
        try:
            return measure(lib, display, root, path, env=env)["first_paint_ms"]
        finally:
            shutil.rmtree(folder, ignore_errors=True)
            # Let the helper processes of the last start leave before the next begins.
            time.sleep(0.5)

    runs = []
    try:
        start_once(reference)
        start_once(binary)
        for i in range(count):
            order = (("program", binary), ("reference", reference))
            pair = {}
            for name, path in order if i % 2 == 0 else reversed(order):
                pair[name] = start_once(path)
            runs.append(pair)
    finally:
        stop.set()
        for p in spinners:
            p.join(timeout=5)
    good = [r for r in runs if r["program"] and r["reference"]]
    out = {"load": load, "pairs": runs}
    if good:
        out["program_median_ms"] = round(statistics.median(r["program"] for r in good), 1)
        out["reference_median_ms"] = round(statistics.median(r["reference"] for r in good), 1)
        ratios = sorted(r["program"] / r["reference"] for r in good)
        out["ratio_median"] = round(statistics.median(ratios), 3)
        out["ratio_min"] = round(ratios[0], 3)
        out["ratio_max"] = round(ratios[-1], 3)
        if len(ratios) >= 4:
            quartiles = statistics.quantiles(ratios, n=4)
            out["ratio_quartiles"] = [round(quartiles[0], 3), round(quartiles[2], 3)]
    return out


def main():
    parser = argparse.ArgumentParser(description="first paint of a program, alone or against a reference")
    parser.add_argument("binary")
    parser.add_argument("idle", nargs="?", type=float, default=0.0)
    parser.add_argument("--reference")
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--load", type=int, default=0)
    args = parser.parse_args()
    lib = x11()
    display = lib.XOpenDisplay(None)
    if not display:
        print(json.dumps({"error": "no X display"}))
        return 1
    root = lib.XDefaultRootWindow(display)
    if args.reference:
        print(json.dumps(pairs(lib, display, root, args.binary, args.reference, args.pairs, args.load)))
    else:
        print(json.dumps(measure(lib, display, root, args.binary, args.idle)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
