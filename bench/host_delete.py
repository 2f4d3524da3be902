#!/usr/bin/env python3
"""Deletion speed and memory of the host zorv against rm -rf, find -delete,
rimraf (when it is on PATH) and floors of our own: host_floor (one thread)
and host_floor_threads (N threads taking whole directories from a queue).

Every contender gets its own freshly built copy of each tree, in alternating
order over several rounds, and runs under GNU time for its peak memory.
bench/README.md explains the trees, the output and the targets.

    python3 bench/host_delete.py [--zorv build/zorv] [--rounds 5] [--quick]
                                 [--only TREE,...] [--tmpfs | --dir D]
                                 [--zorv-b OTHER] [--ext4] [--one-cpu]
                                 [--no-floors]
"""

import argparse
import os
import shutil
import stat
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GNU_TIME = '/usr/bin/time'
TREE = 'tree'          # the tree's name inside its run directory
MARKER = 'marker'      # its sibling, which must survive every run
MARKER_TEXT = b'this file is outside the tree\n'

# Speed target: zorv's median time at most this much of rm -rf's.
SPEED_TARGET = 1.2
SPEED_TREES = ('wide', 'large')
# Memory that does not grow with the total number of files: ten times the
# files at the same depth and directory size may add at most this much
# (keeping as little as one pointer per file would cost 8 bytes).
MEM_BYTES_PER_FILE = 4
MEM_SLACK_KB = 256     # run-to-run jitter of the maximum RSS, seen up to ~130 KB
# Chains: one directory and one file a level, deeper than any stack allows
# recursion for. Each must complete; zorv's time and peak memory at most
# these multiples of rm -rf's, and its memory linear in the depth: ten
# times the levels may cost at most CHAIN_GROWTH times the memory.
CHAIN_LEVELS = (10000, 30000, 100000)
CHAIN_SPEED_TARGET = 1.3
CHAIN_MEMORY_TARGET = 1.5
CHAIN_GROWTH = 12
# find -delete is timed on the chains only when asked (--find-on-chains):
# it adds minutes and is no target.
# Separate arguments: directories of a few files in one parent, each named
# on the command line; zorv at most this much of rm -rf given the same.
ARGS_TREES = (1000, 5000)
ARGS_FILES = 4
ARGS_SPEED_TARGET = 1.2
TMPFS_SIZE = '4g'      # --tmpfs: the 200,000 4 KB files need 0.8 GB
EXT4_SIZE = 4 << 30    # --ext4: the image, sparse until written
# The git-like tree: a checkout's object store, directories of read-only files.
GIT_DIRS, GIT_FILES = 256, 200
# Against the floor with the same number of threads: zorv at most this much
# on the trees where threads help; on one CPU at most ONE_CPU_TARGET of rm's
# time on every tree.
FLOOR_TARGET = 1.3
FLOOR_TREES = ('wide', 'sized', 'git')  # and the separate arguments
ONE_CPU_TARGET = 1.0
FLOOR_SOURCES = {'host_floor': 'host_floor.c', 'host_floor_threads': 'host_floor_threads.c'}


# --- Building trees: relative to directory descriptors, so any depth works,
# with about one system call per entry, so the kernel's work is all the build costs.

def open_dir(name, dir_fd):
    return os.open(name, os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW,
                   dir_fd=dir_fd)


def make_dir(name, dir_fd):
    os.mkdir(name, dir_fd=dir_fd)
    return open_dir(name, dir_fd)


def make_files(dir_fd, count):
    # mknod makes an empty regular file in one system call, open+close in two.
    for i in range(count):
        os.mknod('f%d' % i, stat.S_IFREG | 0o644, dir_fd=dir_fd)


def build_wide(parent_fd, dirs, files):
    top = make_dir(TREE, parent_fd)
    for d in range(dirs):
        fd = make_dir('d%d' % d, top)
        make_files(fd, files)
        os.close(fd)
    os.close(top)


def build_flat(parent_fd, files):
    top = make_dir(TREE, parent_fd)
    make_files(top, files)
    os.close(top)


def make_sized_files(dir_fd, count, size):
    block = b'z' * size
    for i in range(count):
        fd = os.open('f%d' % i, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=dir_fd)
        os.write(fd, block)
        os.close(fd)


def build_git(parent_fd, dirs, files):
    # A checkout's object store: every file read-only, which /m deletes
    # without asking and rm -rf without looking.
    top = make_dir(TREE, parent_fd)
    for d in range(dirs):
        fd = make_dir('%02x' % d, top)
        for i in range(files):
            os.mknod('o%d' % i, stat.S_IFREG | 0o444, dir_fd=fd)
        os.close(fd)
    os.close(top)


def build_read_only(parent_fd, dirs, files):
    # Every tenth file read-only: zorv runs with /m, so it asks nothing.
    top = make_dir(TREE, parent_fd)
    for d in range(dirs):
        fd = make_dir('d%d' % d, top)
        for i in range(files):
            os.mknod('f%d' % i, stat.S_IFREG | (0o444 if i % 10 == 0 else 0o644), dir_fd=fd)
        os.close(fd)
    os.close(top)


def build_sized(parent_fd, fan, files, size):
    # fan x fan x fan directories, the files in the deepest ones.
    top = make_dir(TREE, parent_fd)
    for a in range(fan):
        fa = make_dir('a%d' % a, top)
        for b in range(fan):
            fb = make_dir('b%d' % b, fa)
            for c in range(fan):
                fc = make_dir('c%d' % c, fb)
                make_sized_files(fc, files, size)
                os.close(fc)
            os.close(fb)
        os.close(fa)
    os.close(top)


def build_deep(parent_fd, levels):
    # One-letter names keep rm and find well inside their limits; the whole
    # path still passes PATH_MAX, which zorv must cope with too.
    fd = make_dir(TREE, parent_fd)
    for _ in range(levels - 1):
        make_files(fd, 1)
        child = make_dir('d', fd)
        os.close(fd)
        fd = child
    make_files(fd, 1)
    os.close(fd)


def chain_name(levels):
    return 'chain%dk' % (levels // 1000) if levels % 1000 == 0 else 'chain%d' % levels


def args_name(dirs):
    return 'args%dk' % (dirs // 1000) if dirs % 1000 == 0 else 'args%d' % dirs


def tree_set(quick):
    """(name, description, entries, builder) for each tree."""
    n = 10 if quick else 1   # --quick: a hundredth of the files, a tenth of the depth
    wide_dirs, files, large, deep = 100 // n, 1000 // n, 100000 // n // n, 2000 // n
    tenth = max(1, wide_dirs // 10)
    chains = [(chain_name(levels // n), '{:,} levels, one file in each'.format(levels // n),
               2 * (levels // n), lambda fd, levels=levels // n: build_deep(fd, levels))
              for levels in CHAIN_LEVELS]
    separate = [(args_name(dirs // n), '{:,} directories of {} files, each its own argument'
                 .format(dirs // n, ARGS_FILES), (dirs // n) * (ARGS_FILES + 1),
                 lambda fd, dirs=dirs // n: build_wide(fd, dirs, ARGS_FILES))
                for dirs in ARGS_TREES]
    sized_files = 200 // n // n
    extra = separate + [
        ('readonly', '{:,} files in {} directories, every tenth read-only'
         .format(wide_dirs * files, wide_dirs), 1 + wide_dirs * (files + 1),
         lambda fd: build_read_only(fd, wide_dirs, files)),
        ('sized', '{:,} files of 4 KB in 10x10x10 directories'.format(1000 * sized_files),
         1 + 10 + 100 + 1000 * (1 + sized_files),
         lambda fd: build_sized(fd, 10, sized_files, 4096)),
        ('git', '{} directories of {} read-only files'.format(GIT_DIRS, GIT_FILES // n // n),
         1 + GIT_DIRS * (1 + GIT_FILES // n // n),
         lambda fd: build_git(fd, GIT_DIRS, GIT_FILES // n // n)),
    ]
    return [
        ('wide', '{:,} files in {} directories'.format(wide_dirs * files, wide_dirs),
         1 + wide_dirs * (files + 1), lambda fd: build_wide(fd, wide_dirs, files)),
        # Same depth and largest directory as wide, a tenth of the files:
        # the control for memory that must not grow with the total.
        ('wide/10', '{:,} files in {} director{}'.format(tenth * files, tenth,
                                                   'y' if tenth == 1 else 'ies'),
         1 + tenth * (files + 1), lambda fd: build_wide(fd, tenth, files)),
        ('large', '{:,} files in one directory'.format(large),
         1 + large, lambda fd: build_flat(fd, large)),
        ('deep', '{:,} levels, one file in each'.format(deep),
         2 * deep, lambda fd: build_deep(fd, deep)),
    ] + chains + extra


def is_chain(tree):
    return tree.startswith('chain')


def is_separate(tree):
    return tree.startswith('args')


def separate_dirs(tree):
    """The arguments' directories of a separate-argument tree, in order."""
    return ['d%d' % d for d in range(tree_dirs(tree))]


def tree_dirs(tree):
    text = tree[len('args'):]
    return int(text[:-1]) * 1000 if text.endswith('k') else int(text)


# --- Scratch space: everything happens below one fresh mkdtemp directory.

class Scratch:
    def __init__(self, base):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix='zorv-bench-', dir=base))

    def check_inside(self, path):
        real = os.path.realpath(path)
        if not real.startswith(self.root + os.sep):
            sys.exit('refusing to touch %s: outside %s' % (path, self.root))
        return real

    def new_run_dir(self):
        return self.check_inside(tempfile.mkdtemp(prefix='run-', dir=self.root))

    def remove(self, path):
        """Remove a run directory left full by a failed run, or the root."""
        if path != self.root:
            path = self.check_inside(path)
        subprocess.run(['rm', '-rf', '--one-file-system', '--', path], check=False)


# --- Contenders: each deletes ./tree from inside its run directory, or on a
# separate-argument tree every directory of ./tree, each its own argument.

ZORV_B = 'zorv-b /m'


def zorv_command(zorv, targets):
    # C: is the directory zorv starts in, so this names ./tree.
    return lambda tree: [zorv, '/m'] + ['C:\\' + t.replace('/', '\\')
                                        for t in targets(tree, '%s')]


def floor_name(threads):
    return 'floor 1' if threads == 1 else 'floor t%d' % threads


def floor_threads(name):
    """The threads of a floor contender, or None for any other."""
    if name == 'floor 1':
        return 1
    if name.startswith('floor t'):
        return int(name[len('floor t'):])
    return None


def floor_counts():
    """The floors' thread counts: 1, 2, 4 and the CPUs this process may use
    (sched_getaffinity, as zorv counts them), none above that."""
    cpus = len(os.sched_getaffinity(0))
    return sorted({n for n in (1, 2, 4, cpus) if n <= cpus})


def threads_of(name):
    """The threads a contender deletes with, to pick the floor to compare
    with: zorv may use every CPU it is allowed; the peers use one."""
    counted = floor_threads(name)
    if counted is not None:
        return counted
    if name.startswith('zorv'):
        return len(os.sched_getaffinity(0))
    return 1


def build_floors(where):
    """Compiles the floors into `where`; returns {program: path}."""
    built = {}
    for program, source in FLOOR_SOURCES.items():
        out = os.path.join(where, program)
        subprocess.run([os.environ.get('CC', 'cc'), '-O2', '-pthread', '-o', out,
                        os.path.join(REPO, 'bench', source)], check=True)
        built[program] = out
    return built


def contenders(zorv, zorv_b=None, floors=None):
    """(name, function of the tree's name giving the command line)."""
    def targets(tree, form):
        if not is_separate(tree):
            return [form % TREE]
        return [form % (TREE + '/' + d) for d in separate_dirs(tree)]

    found = [('rm -rf', lambda tree: ['rm', '-rf'] + targets(tree, '%s')),
             ('find -delete', lambda tree: ['find'] + targets(tree, '%s') + ['-delete'])]
    rimraf = shutil.which('rimraf')
    if rimraf:
        found.append(('rimraf', lambda tree: [rimraf] + targets(tree, '%s')))
    if zorv:
        found.insert(0, ('zorv /m', zorv_command(zorv, targets)))
    if zorv_b:
        found.insert(1, (ZORV_B, zorv_command(zorv_b, targets)))
    if floors:
        for n in floor_counts():
            if n == 1:
                argv = [floors['host_floor']]
            else:
                argv = [floors['host_floor_threads'], '-t', str(n)]
            found.append((floor_name(n), lambda tree, argv=argv: argv + targets(tree, '%s')))
    return found


def child_env():
    # A mapping of C: from the caller's environment would point zorv elsewhere.
    return {k: v for k, v in os.environ.items() if not k.startswith('ZORV_DRIVE_')}


def run_once(scratch, builder, argv, env, keeps_tree=False):
    """Build a tree, delete it with argv; return (seconds, peak KB, CPU
    seconds (user + system), failure).
    With `keeps_tree` the arguments are the tree's directories, so the tree
    itself must be left, empty."""
    run_dir = scratch.new_run_dir()
    with open(os.path.join(run_dir, MARKER), 'wb') as f:
        f.write(MARKER_TEXT)
    parent = os.open(run_dir, os.O_RDONLY | os.O_DIRECTORY)
    try:
        builder(parent)
    finally:
        os.close(parent)
    tree = os.path.join(run_dir, TREE)
    if os.path.islink(tree) or not os.path.isdir(tree):
        sys.exit('built tree %s is not a directory' % tree)
    scratch.check_inside(tree)
    # Flush the build now, so its writeback does not land inside the timing.
    os.sync()

    time_file = os.path.join(scratch.root, 'time.out')
    log_file = os.path.join(scratch.root, 'run.log')
    with open(log_file, 'wb') as log:
        start = time.monotonic()
        proc = subprocess.run([GNU_TIME, '-f', '%e %M %U %S', '-o', time_file] + argv,
                              cwd=run_dir, stdin=subprocess.DEVNULL,
                              stdout=log, stderr=subprocess.STDOUT, env=env)
        seconds = time.monotonic() - start
    with open(time_file) as f:
        fields = f.read().split()[-4:]   # last line is '%e %M %U %S'
    peak_kb = int(fields[1])
    cpu = float(fields[2]) + float(fields[3])
    with open(log_file, 'rb') as f:
        output = f.read()

    # A successful run of any contender is silent, exits 0, leaves only the
    # marker, and the marker unchanged.
    problems = []
    if proc.returncode != 0:
        problems.append('exit status %d' % proc.returncode)
    if output:
        problems.append('output %r' % output[:300])
    left = sorted(os.listdir(run_dir))
    if keeps_tree and TREE in left:
        inside = os.listdir(os.path.join(run_dir, TREE))
        if inside:
            problems.append('left %d entries of the tree behind' % len(inside))
        else:
            os.rmdir(os.path.join(run_dir, TREE))
            left.remove(TREE)
    elif keeps_tree:
        problems.append('removed the tree named by no argument')
    elif TREE in left:
        problems.append('left the tree behind')
    if MARKER not in left:
        problems.append('deleted the marker outside the tree')
    else:
        with open(os.path.join(run_dir, MARKER), 'rb') as f:
            if f.read() != MARKER_TEXT:
                problems.append('changed the marker outside the tree')
    if set(left) - {TREE, MARKER}:
        problems.append('left %s' % sorted(set(left) - {TREE, MARKER}))

    if left == [MARKER]:
        os.unlink(os.path.join(run_dir, MARKER))
        os.rmdir(run_dir)
    else:
        scratch.remove(run_dir)
    return seconds, peak_kb, cpu, '; '.join(problems)


# --- Report

def median(values):
    return statistics.median(values) if values else float('nan')


def paired_ratio(runs, base_runs):
    """The median of the per-round ratios of `runs`' times to `base_runs'`,
    or None when no round has both."""
    base = {r: s for r, s, _, _ in base_runs or []}
    paired = [s / base[r] for r, s, _, _ in runs or [] if r in base]
    return median(paired) if paired else None


def report(trees, names, results, rounds):
    """results[tree][contender] = list of (round, seconds, KB, CPU seconds)
    of good runs, or None when the contender was not run on the tree."""
    print()
    # Peak KB is the median over the runs of GNU time's %M (maximum RSS);
    # CPU s the median of user + system time. /rm is the median of the
    # per-round ratios to rm -rf; /floor the same to the floor with the
    # contender's number of threads.
    print('%-9s %-13s %9s %9s %9s %8s %10s %6s %6s %6s' %
          ('tree', 'contender', 'median s', 'min s', 'max s', 'CPU s', 'peak KB', 'runs',
           '/rm', '/floor'))
    summary = {}
    for tree, desc, entries, _ in trees:
        print('%s: %s (%s entries)' % (tree, desc, format(entries, ',')))
        rm_runs = results[tree]['rm -rf']
        for name in names:
            runs = results[tree][name]
            if runs is None:
                print('%-9s %-13s %s' % ('', name, 'not run'))
                continue
            secs = [s for _, s, _, _ in runs]
            kb = [k for _, _, k, _ in runs]
            cpu = [c for _, _, _, c in runs]
            to_rm = paired_ratio(runs, rm_runs) if name != 'rm -rf' else None
            floor = floor_name(threads_of(name))
            to_floor = (paired_ratio(runs, results[tree].get(floor))
                        if floor != name and floor in results[tree] else None)
            print('%-9s %-13s %9.3f %9.3f %9.3f %8.3f %10s %3d/%d %6s %6s' %
                  ('', name, median(secs), min(secs, default=float('nan')),
                   max(secs, default=float('nan')), median(cpu),
                   format(int(median(kb)), ',') if kb else '-', len(runs), rounds,
                   '%.2f' % to_rm if to_rm is not None else '-',
                   '%.2f' % to_floor if to_floor is not None else '-'))
        zorv_runs = results[tree].get('zorv /m') or []
        zorv = {r: s for r, s, _, _ in zorv_runs}
        rm = {r: s for r, s, _, _ in rm_runs}
        paired = [zorv[r] / rm[r] for r in zorv if r in rm]
        if paired:
            ratio = median(paired)
            of_medians = median(list(zorv.values())) / median(list(rm.values()))
            print('%-9s zorv/rm -rf: %.2f (median of per-round ratios; '
                  'ratio of medians %.2f)' % ('', ratio, of_medians))
            kb = int(median([k for _, _, k, _ in zorv_runs]))
            rm_kb = int(median([k for _, _, k, _ in rm_runs]))
            floor = floor_name(threads_of('zorv /m'))
            summary[tree] = {'ratio': ratio, 'kb': kb, 'rm_kb': rm_kb, 'entries': entries,
                             'complete': len(zorv_runs) == rounds,
                             'to_floor': paired_ratio(zorv_runs, results[tree].get(floor)),
                             'floor': floor}
        other = {r: s for r, s, _, _ in results[tree].get(ZORV_B) or []}
        paired = [other[r] / zorv[r] for r in other if r in zorv]
        if paired:
            print('%-9s zorv-b/zorv: %.3f (median of per-round ratios)' % ('', median(paired)))
    return summary


def floor_verdict(summary, names):
    """zorv within FLOOR_TARGET of the floor with its threads on the trees
    where threads help; on one CPU at most ONE_CPU_TARGET of rm's time on
    every tree. None when no tree it judges was run."""
    parts, holds = [], True
    judged = [t for t in summary if (t in FLOOR_TREES or is_separate(t)) and
              summary[t]['to_floor'] is not None]
    if judged:
        ok = all(summary[t]['to_floor'] <= FLOOR_TARGET for t in judged)
        parts.append('floor %s (zorv/%s <= %.1f: %s)' % (
            'holds' if ok else 'MISSED', summary[judged[0]]['floor'], FLOOR_TARGET,
            ', '.join('%s %.2f' % (t, summary[t]['to_floor']) for t in judged)))
        holds = holds and ok
    if len(os.sched_getaffinity(0)) == 1 and summary:
        ok = all(v['ratio'] <= ONE_CPU_TARGET for v in summary.values())
        parts.append('one CPU %s (zorv/rm -rf <= %.1f everywhere: %s)' % (
            'holds' if ok else 'MISSED', ONE_CPU_TARGET,
            ', '.join('%s %.2f' % (t, v['ratio']) for t, v in summary.items())))
        holds = holds and ok
    if not parts:
        return None
    return holds, '; '.join(parts)


def classic_verdict(summary):
    """Speed on wide and large, memory against the total number of files."""
    speed = all(summary[t]['ratio'] <= SPEED_TARGET for t in SPEED_TREES)
    speed_text = ', '.join('%s %.2f' % (t, summary[t]['ratio']) for t in SPEED_TREES)
    kb = {t: summary[t]['kb'] for t in summary}
    extra_files = summary['wide']['entries'] - summary['wide/10']['entries']
    allowed = MEM_SLACK_KB + MEM_BYTES_PER_FILE * extra_files / 1024
    growth = kb['wide'] - kb['wide/10']
    memory = growth <= allowed
    large_entries = summary['large']['entries'] - 1
    levels = summary['deep']['entries'] // 2
    memory_text = ('wide %s KB vs wide/10 %s KB: %+d KB for %s more files, '
                   'allowed %d; over wide, large %+.0f B an entry of its directory, '
                   'deep %+.0f B a level' %
                   (format(kb['wide'], ','), format(kb['wide/10'], ','), growth,
                    format(extra_files, ','), allowed,
                    (kb['large'] - kb['wide']) * 1024 / large_entries,
                    (kb['deep'] - kb['wide']) * 1024 / levels))
    return speed and memory, ('speed %s (zorv/rm -rf <= %.1f: %s); memory %s (%s)' %
                              ('holds' if speed else 'MISSED', SPEED_TARGET, speed_text,
                               'holds' if memory else 'MISSED', memory_text))


def chain_verdict(summary, chains):
    """Every chain complete; time and peak memory against rm's; memory
    linear in the depth."""
    complete = all(summary[t]['complete'] for t in chains)
    speed = all(summary[t]['ratio'] <= CHAIN_SPEED_TARGET for t in chains)
    deepest, shallowest = chains[-1], chains[0]
    memory_ratio = summary[deepest]['kb'] / summary[deepest]['rm_kb']
    growth = summary[deepest]['kb'] / summary[shallowest]['kb']
    levels = (summary[deepest]['entries'] - summary[shallowest]['entries']) // 2
    per_level = (summary[deepest]['kb'] - summary[shallowest]['kb']) * 1024 / levels
    memory = memory_ratio <= CHAIN_MEMORY_TARGET and growth <= CHAIN_GROWTH
    return complete and speed and memory, (
        'chains %s (every run complete: %s; zorv/rm -rf <= %.1f: %s; %s peak %s KB, '
        '%.2f of rm\'s, <= %.1f; %s to %s: %.1f times the memory, <= %d; %.0f B a level)' %
        ('hold' if complete and speed and memory else 'MISSED', 'yes' if complete else 'NO',
         CHAIN_SPEED_TARGET, ', '.join('%s %.2f' % (t, summary[t]['ratio']) for t in chains),
         deepest, format(summary[deepest]['kb'], ','), memory_ratio, CHAIN_MEMORY_TARGET,
         shallowest, deepest, growth, CHAIN_GROWTH, per_level))


def verdict(summary, trees, quick):
    """The targets line: the classic trees' and the chains' targets, each
    judged only when all of its trees were run."""
    names = [t for t, _, _, _ in trees]
    if any(t not in summary for t in names):
        return False, 'targets NOT CHECKED: zorv has no good run on some tree'
    parts, holds = [], True
    if all(t in names for t in ('wide', 'wide/10', 'large', 'deep')):
        ok, text = classic_verdict(summary)
        parts.append(text)
        holds = holds and ok
    chains = [t for t in names if is_chain(t)]
    if len(chains) == len(CHAIN_LEVELS):
        ok, text = chain_verdict(summary, chains)
        parts.append(text)
        holds = holds and ok
    separate = [t for t in names if is_separate(t)]
    if len(separate) == len(ARGS_TREES):
        ok = all(summary[t]['ratio'] <= ARGS_SPEED_TARGET for t in separate)
        parts.append('separate arguments %s (zorv/rm -rf <= %.1f: %s)' % (
            'hold' if ok else 'MISSED', ARGS_SPEED_TARGET,
            ', '.join('%s %.2f' % (t, summary[t]['ratio']) for t in separate)))
        holds = holds and ok
    judged = floor_verdict(summary, names)
    if judged is not None:
        parts.append(judged[1])
        holds = holds and judged[0]
    if not parts:
        return False, 'targets NOT CHECKED: --only left out trees they need'
    line = 'targets %s: %s' % ('HOLD' if holds else 'MISSED', '; '.join(parts))
    if quick:
        line += ' [--quick trees are too small to judge the targets]'
    return holds, line


# --tmpfs: the script runs again in a mount namespace of its own, where the
# tmpfs it mounts is seen by nobody else and goes when the run ends.
TMPFS_MARK = 'ZORV_BENCH_IN_NAMESPACE'


def rerun_in_namespace():
    if os.geteuid() != 0:
        sys.exit('--tmpfs and --ext4 need root for a private mount namespace; '
                 'use --dir instead (e.g. --dir /dev/shm)')
    argv = ['unshare', '--mount', '--propagation', 'private',
            sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
    return subprocess.run(argv, env=dict(os.environ, **{TMPFS_MARK: '1'})).returncode


def mount_ext4(image_dir):
    """Makes a sparse ext4 image below `image_dir` and mounts it through a
    loop device; returns (mount point, image)."""
    image = tempfile.mktemp(prefix='zorv-bench-', suffix='.ext4', dir=image_dir)
    with open(image, 'xb') as f:
        f.truncate(EXT4_SIZE)
    subprocess.run(['mkfs.ext4', '-q', '-F', image], check=True)
    point = tempfile.mkdtemp(prefix='zorv-bench-ext4-')
    subprocess.run(['mount', '-t', 'ext4', '-o', 'loop', image, point], check=True)
    os.chmod(point, 0o700)
    return point, image


def mount_tmpfs():
    point = tempfile.mkdtemp(prefix='zorv-bench-tmpfs-')
    subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=' + TMPFS_SIZE + ',mode=700',
                    'tmpfs', point], check=True)
    return point


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--zorv', default=os.environ.get('ZORV_BINARY',
                                                     os.path.join(REPO, 'build', 'zorv')),
                    help='the host zorv (default $ZORV_BINARY or build/zorv)')
    ap.add_argument('--no-zorv', action='store_true',
                    help='time only the other contenders')
    ap.add_argument('--rounds', type=int, default=5)
    ap.add_argument('--quick', action='store_true', help='trees a hundredth the size')
    ap.add_argument('--only', default=None,
                    help='comma-separated trees to run (wide,wide/10,large,deep,chain10k,...)')
    ap.add_argument('--find-on-chains', action='store_true',
                    help='time find -delete on the chains too')
    ap.add_argument('--zorv-b', default=None,
                    help='a second zorv build, timed beside the first (no target)')
    ap.add_argument('--dir', default=None,
                    help='where to make the scratch directory (default: the temp dir)')
    ap.add_argument('--tmpfs', action='store_true',
                    help='run on a tmpfs of its own, mounted in a private mount namespace '
                         '(needs root; otherwise give --dir on a tmpfs such as /dev/shm)')
    ap.add_argument('--ext4', action='store_true',
                    help='run on an ext4 image of its own (4 GB, sparse, below --image-dir), '
                         'mounted through a loop device in a private mount namespace '
                         '(needs root)')
    ap.add_argument('--image-dir', default='/var/tmp',
                    help='where --ext4 makes its image (default /var/tmp)')
    ap.add_argument('--one-cpu', action='store_true',
                    help='every process on CPU 0 only, as under taskset -c 0')
    ap.add_argument('--no-floors', action='store_true',
                    help='leave out the floors (host_floor, host_floor_threads)')
    args = ap.parse_args()
    if sum(map(bool, (args.tmpfs, args.ext4, args.dir))) > 1:
        sys.exit('--tmpfs, --ext4 and --dir each say where to run: give one')
    if (args.tmpfs or args.ext4) and os.environ.get(TMPFS_MARK) is None:
        return rerun_in_namespace()
    if args.one_cpu:
        # Inherited by every contender and its threads.
        os.sched_setaffinity(0, {0})

    if not os.access(GNU_TIME, os.X_OK):
        sys.exit('%s is missing (Debian package time)' % GNU_TIME)
    zorv = None
    if not args.no_zorv:
        zorv = os.path.abspath(args.zorv)
        if not os.access(zorv, os.X_OK):
            sys.exit('no zorv at %s (build it, pass --zorv, or --no-zorv)' % zorv)
    trees = tree_set(args.quick)
    if args.only:
        wanted = args.only.split(',')
        unknown = set(wanted) - {t for t, _, _, _ in trees}
        if unknown:
            sys.exit('no such tree: %s' % ', '.join(sorted(unknown)))
        trees = [t for t in trees if t[0] in wanted]
    zorv_b = None
    if args.zorv_b:
        zorv_b = os.path.abspath(args.zorv_b)
        if not zorv or not os.access(zorv_b, os.X_OK):
            sys.exit('--zorv-b needs zorv, and a zorv at %s' % zorv_b)
    floor_dir = None if args.no_floors else tempfile.mkdtemp(prefix='zorv-bench-floors-')
    try:
        floors = build_floors(floor_dir) if floor_dir else None
        cast = contenders(zorv, zorv_b, floors)
        return run_all(args, trees, cast, zorv, zorv_b)
    finally:
        if floor_dir:
            shutil.rmtree(floor_dir)


def run_all(args, trees, cast, zorv, zorv_b):
    names = [n for n, _ in cast]
    env = child_env()

    def runs_on(tree, name):
        # The floors keep a descriptor a level open: no chain for them.
        if is_chain(tree) and floor_threads(name) is not None:
            return False
        return not (is_chain(tree) and name == 'find -delete' and not args.find_on_chains)

    mount_point = image = None
    if args.tmpfs:
        mount_point = mount_tmpfs()
        args.dir = mount_point
    elif args.ext4:
        mount_point, image = mount_ext4(args.image_dir)
        args.dir = mount_point
    scratch = Scratch(args.dir)
    fs = subprocess.run(['df', '-T', scratch.root], capture_output=True,
                        text=True).stdout.splitlines()[-1].split()[1]
    print('%d rounds, %d CPUs (%d allowed), scratch %s (%s), zorv %s%s' %
          (args.rounds, os.cpu_count(), len(os.sched_getaffinity(0)), scratch.root, fs,
           zorv or '(not run)',
           ', zorv-b %s' % zorv_b if zorv_b else ''))
    results = {t: {n: [] if runs_on(t, n) else None for n in names} for t, _, _, _ in trees}
    failures = 0
    try:
        for r in range(args.rounds):
            # Rotate who goes first, so cache and writeback effects even out.
            order = cast[r % len(cast):] + cast[:r % len(cast)]
            for tree, _, _, builder in trees:
                for name, command in order:
                    if not runs_on(tree, name):
                        continue
                    secs, kb, cpu, problem = run_once(scratch, builder, command(tree), env,
                                                      keeps_tree=is_separate(tree))
                    if problem:
                        failures += 1
                        print('FAILED: %s on %s, round %d: %s' %
                              (name, tree, r + 1, problem), file=sys.stderr)
                    else:
                        results[tree][name].append((r, secs, kb, cpu))
            print('round %d of %d done' % (r + 1, args.rounds), file=sys.stderr)
    finally:
        scratch.remove(scratch.root)
        if mount_point:
            subprocess.run(['umount', mount_point], check=False)
            os.rmdir(mount_point)
        if image:
            os.unlink(image)

    summary = report(trees, names, results, args.rounds)
    if failures:
        print('%d FAILED RUNS (see above): they are left out of the figures' % failures)
    if zorv:
        holds, line = verdict(summary, trees, args.quick)
        print(line)
    else:
        holds = True
        print('targets NOT CHECKED: zorv not run')
    return 0 if holds and not failures else 1


if __name__ == '__main__':
    sys.exit(main())
