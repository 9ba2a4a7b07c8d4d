#!/usr/bin/env python3
"""The game's build step against the floor of compiling its sources: how
much the build order costs beyond the compiles themselves.

Each pair, in alternating order:
- the build: a fresh build directory configured for the game alone (the
  release preset, no tests, no benchmarks), then `cmake --build -j JOBS
  --target quarndellix` timed from its start to its end;
- the floor: the compile commands of that same configuration (its
  compile_commands.json) that the game's target runs, as ninja lists them,
  started at once, their object files removed first, timed until the last
  one ends; nothing is archived or linked. The configuration's other
  compiles (the checks that each header builds on its own) are not the
  game's, so the build step does not run them either.

Both are timed by one wall clock in this process. The figure is the median
of the pairs' ratios, build over floor. Configuring is timed too and
reported apart. JOBS is the number of processors this process may run on,
as `make` takes it from nproc. Target: under 1.2."""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))

from report import listed, report  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
PAIRS = int(os.environ.get("BUILD_STEP_PAIRS", "10"))
JOBS = len(os.sched_getaffinity(0))
TARGET = 1.2


def run(command, cwd=SOURCE):
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def configure(build):
    shutil.rmtree(build, ignore_errors=True)
    started = time.perf_counter()
    run(["cmake", "--preset", "release", "-B", build,
         "-DQUARNDELLIX_TESTS=OFF", "-DQUARNDELLIX_BENCH=OFF"])
    return time.perf_counter() - started


def timed_build(build):
    """Configures afresh, then times the build step alone."""
    configured = configure(build)
    started = time.perf_counter()
    run(["cmake", "--build", build, "-j", str(JOBS), "--target", "quarndellix"])
    return time.perf_counter() - started, configured


def timed_compiles(commands):
    """Every compile at once, after removing what an earlier run made."""
    for entry in commands:
        try:
            os.remove(entry["output"])
        except FileNotFoundError:
            pass
    started = time.perf_counter()
    processes = [subprocess.Popen(entry["command"], shell=True, cwd=entry["directory"],
                                  stdout=subprocess.DEVNULL) for entry in commands]
    failed = [process.args for process in processes if process.wait() != 0]
    if failed:
        raise RuntimeError("compile failed: " + failed[0])
    return time.perf_counter() - started


def output_of(command):
    """The file a compile command writes (its -o argument)."""
    return command.split(" -o ")[1].split(" ")[0]


def compile_commands(build):
    """The compile commands of a configured directory that building the game
    runs, each with the object file it writes (its directories made, as the
    build would make them)."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    listed = subprocess.run(["ninja", "-C", build, "-t", "commands", "quarndellix"], check=True,
                            capture_output=True, text=True).stdout.splitlines()
    game = {output_of(command) for command in listed if " -o " in command}
    chosen = []
    for entry in commands:
        output = entry.get("output") or output_of(entry["command"])
        if output not in game:
            continue
        entry["output"] = os.path.join(entry["directory"], output)
        os.makedirs(os.path.dirname(entry["output"]), exist_ok=True)
        chosen.append(entry)
    if not chosen:
        raise RuntimeError("no compile command of the game's target found in compile_commands.json")
    return chosen


def main():
    work = tempfile.mkdtemp(prefix="quarndellix-build-step-")
    try:
        build, floor = os.path.join(work, "build"), os.path.join(work, "floor")
        configure(floor)
        commands = compile_commands(floor)
        builds, floors, configures = [], [], []
        for pair in range(PAIRS):
            order = ("build", "floor") if pair % 2 == 0 else ("floor", "build")
            for which in order:
                if which == "build":
                    seconds, configured = timed_build(build)
                    builds.append(seconds)
                    configures.append(configured)
                else:
                    floors.append(timed_compiles(commands))
        ratios = [b / f for b, f in zip(builds, floors)]
        ratio = statistics.median(ratios)
        return report(
            f"build step over compiling at once: median ratio {ratio:.2f} over {PAIRS} pairs"
            f" ({len(commands)} sources, {JOBS} jobs)", ratio, TARGET, "",
            [f"build step {statistics.median(builds):.2f} s median ({listed(builds)})",
             f"all compiles at once {statistics.median(floors):.2f} s median ({listed(floors)})",
             f"configure {statistics.median(configures):.2f} s median ({listed(configures)})"])
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
