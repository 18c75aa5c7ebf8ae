#!/usr/bin/env python3
"""What one frame costs: the demo and vkcube on the same Vulkan device, in one run.

Starts its own Xvfb, then for each round runs the demo for a fixed number of game frames (CPU seconds of
the whole process over them, divided by the graphics tasks the game sent) and vkcube at the same window
size (CPU per frame from two runs of different lengths, so its start-up does not count), and prints both,
their ratio, the game's and the presented frame rates from the console's "ftime" and the time from the
window's appearance to the first picture in it. Medians over the rounds come last. On a busy machine the
absolute figures move; the ratio of two runs measured in the same minutes holds better.

  tools/frame_cost.py [--build build] [--frames 300] [--size 1280x720] [--preset enhanced|original]
                      [--rounds 3] [--settings DIR] [--cores 2-7] [--warm-shader-cache]
                      [-- demo options...]
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

TICKS = os.sysconf("SC_CLK_TCK")
WINDOW_TITLE = "Orlavel"


def process_cpu(pid):
    """User and system CPU seconds of every thread of `pid` so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def pinned(cores, words):
    return (["taskset", "-c", cores] if cores else []) + words


class Xvfb:
    """A private X server, so that neither program shares a screen with anything else."""

    def __init__(self, size):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size[0] + 64}x{size[1] + 64}x24", "-nolisten",
             "tcp"], pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.display = ":" + pipe.readline().strip()

    def close(self):
        self.process.terminate()
        self.process.wait()


class Screen:
    """Reads a window's pixels from the X server (libX11 through ctypes: no other tool is needed)."""

    class Image(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XGetImage.restype = ctypes.POINTER(Screen.Image)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        # A window that is not viewable yet answers with an error; it only means "not yet".
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.handler = handler_type(lambda display, event: 0)
        self.x11.XSetErrorHandler(self.handler)
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)

    def shows_something(self, window, width, height):
        """Whether any pixel of the window is not black; false while the window cannot be read."""
        image = self.x11.XGetImage(self.display, window, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            return False
        pixels = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
        self.x11.XFree(image.contents.data)
        self.x11.XFree(image)
        return len(pixels.strip(b"\0")) > 0


class FirstPicture(threading.Thread):
    """Watches the screen for the game's window and then for the first pixel in it that is not black."""

    def __init__(self, environment, size):
        super().__init__(daemon=True)
        self.environment = environment
        self.size = size
        self.window_at = None
        self.picture_at = None
        self.stop = False

    def run(self):
        screen = Screen(self.environment["DISPLAY"])
        window = None
        while not self.stop and window is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", WINDOW_TITLE],
                                   env=self.environment, capture_output=True, text=True).stdout.split()
            if found:
                window = int(found[0])
                self.window_at = time.monotonic()
            else:
                time.sleep(0.01)
        while not self.stop and window is not None:
            if screen.shows_something(window, *self.size):
                self.picture_at = time.monotonic()
                return
            time.sleep(0.01)

    def seconds(self):
        if self.window_at is None or self.picture_at is None:
            return None
        return self.picture_at - self.window_at


class Console:
    """The demo driven over its control console."""

    def __init__(self, words, environment):
        self.process = subprocess.Popen(words, env=environment, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def reply(self, start):
        for line in self.process.stdout:
            if line.startswith("[ctl] " + start):
                return line[6:].strip()
        raise RuntimeError(f'the demo ended without the reply "{start}" (exit {self.process.wait()})')

    def ask(self, line, start):
        self.send(line)
        return self.reply(start)

    def quit(self):
        self.send("quit")
        try:
            self.process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def field(text, name):
    found = re.search(r"\b" + name + r"=([0-9.]+)", text)
    return float(found.group(1)) if found else float("nan")


def demo_round(options, environment, settings):
    words = [str(Path(options.build) / "bin" / "zanth"), "--config", str(settings), "--no-ui", "--control",
             "--no-keyboard", "--rom", str(Path(options.build) / "demo" / "demo-us-1.1.z64"), "--window",
             options.size]
    # The options are stored in the settings folder: each run names its own, so none lingers.
    words += ["--preset", "original", "--msaa", "0"] if options.preset == "original" else ["--preset", "enhanced",
                                                                                              "--msaa", "4"]
    words += options.demo_options
    width, height = (int(side) for side in options.size.split("x"))
    watcher = FirstPicture(environment, (width, height))
    # Each start compiles its pipelines afresh, as the first start after an install or a driver update
    # does: the driver's shader cache on disk would otherwise hide that cost from the first picture.
    shader_cache = tempfile.TemporaryDirectory(prefix="frame_cost_shaders_")
    if not options.warm_shader_cache:
        environment = dict(environment, MESA_SHADER_CACHE_DIR=shader_cache.name)
    watcher.start()
    console = Console(pinned(options.cores, words), environment)
    try:
        console.reply("ok ready")
        watched = console.ask("watch 0x80500018 1", "ok watch")
        if "=1 " not in watched + " ":
            raise RuntimeError("the game never read its controllers: " + watched)
        console.ask("wait 30", "ok wait")
        pid = console.process.pid
        tasks_before = field(console.ask("stats", "ok stats"), "gfx")
        cpu_before = process_cpu(pid)
        console.ask("ftime start", "ok ftime")
        console.ask(f"wait {options.frames}", "ok wait")
        cpu_after = process_cpu(pid)
        tasks_after = field(console.ask("stats", "ok stats"), "gfx")
        report = console.ask("ftime stop", "ok ftime")
    finally:
        watcher.stop = True
        console.quit()
        shader_cache.cleanup()
    watcher.join()
    tasks = tasks_after - tasks_before
    return {
        "cpu_ms": 1000.0 * (cpu_after - cpu_before) / tasks if tasks > 0 else float("nan"),
        "game_fps": field(report, "game_fps"),
        "presented_fps": field(report, "presented_fps"),
        "first_picture_s": watcher.seconds(),
    }


def vkcube_cpu(options, environment, frames):
    width, height = options.size.split("x")
    started = subprocess.Popen(pinned(options.cores, ["vkcube", "--width", width, "--height", height, "--c",
                                                      str(frames)]),
                               env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(started.pid, 0)
    started.returncode = os.waitstatus_to_exitcode(status)
    if started.returncode != 0:
        raise RuntimeError(f"vkcube ended with {started.returncode}")
    return usage.ru_utime + usage.ru_stime


def vkcube_round(options, environment):
    short = vkcube_cpu(options, environment, options.frames // 2)
    long = vkcube_cpu(options, environment, options.frames + options.frames // 2)
    return {"cpu_ms": 1000.0 * (long - short) / options.frames}


def settings_folder(options):
    if options.settings:
        folder = Path(options.settings)
        folder.mkdir(parents=True, exist_ok=True)
        return folder, None
    temp = tempfile.mkdtemp(prefix="frame_cost_")
    return Path(temp), temp


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--size", default="1280x720")
    parser.add_argument("--preset", choices=["enhanced", "original"], default="enhanced")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--settings", help="settings folder kept between runs (default: a new one)")
    parser.add_argument("--cores", help="taskset core list for both programs, e.g. 0,1")
    parser.add_argument("--warm-shader-cache", action="store_true",
                        help="let the demo keep the driver's shader cache between starts")
    parser.add_argument("demo_options", nargs="*", help="after --: more options for the demo")
    options = parser.parse_args()
    width, height = (int(side) for side in options.size.split("x"))

    server = Xvfb((width, height))
    environment = dict(os.environ, DISPLAY=server.display, SDL_AUDIODRIVER="dummy", ZANTH_UI="")
    environment.pop("ZANTH_GAME_LIB", None)
    settings, temp = settings_folder(options)
    try:
        # The first start builds the game library; the rounds measure starts that reuse it.
        print("warm-up (builds the game library when the settings folder has none)", flush=True)
        demo_round(argparse.Namespace(**{**vars(options), "frames": 10}), environment, settings)
        rows = []
        for number in range(1, options.rounds + 1):
            demo = demo_round(options, environment, settings)
            cube = vkcube_round(options, environment)
            row = {**demo, "vkcube_cpu_ms": cube["cpu_ms"], "ratio": demo["cpu_ms"] / cube["cpu_ms"]}
            rows.append(row)
            print(f"round {number}: " + format_row(row), flush=True)
        medians = {key: statistics.median(row[key] for row in rows if row[key] is not None)
                   for key in rows[0] if any(row[key] is not None for row in rows)}
        print(f"median ({options.preset}, {options.size}, {options.frames} frames, {options.rounds} rounds): " +
              format_row(medians))
    finally:
        server.close()
        if temp:
            shutil.rmtree(temp, ignore_errors=True)


def format_row(row):
    first = row.get("first_picture_s")
    return (f"demo_cpu_ms_per_frame={row['cpu_ms']:.1f} vkcube_cpu_ms_per_frame={row['vkcube_cpu_ms']:.2f} "
            f"ratio={row['ratio']:.2f} game_fps={row['game_fps']:.1f} presented_fps={row['presented_fps']:.1f} "
            f"first_picture_s={'-' if first is None else f'{first:.2f}'}")


if __name__ == "__main__":
    sys.exit(main())
