// The process tree as /proc shows it, for the tests and the benchmarks that
// look for what a browser or a screen reader has started; and the end of a
// process started here.
import { readdirSync, readFileSync } from 'node:fs';

// Each process's parent: {pid: parent}.
export function parents() {
  const parent = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parent.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // ended meanwhile
    }
  }
  return parent;
}

// The processes below a process, nearest first.
export function descendantsOf(root) {
  const parent = parents();
  const found = [];
  for (let i = -1; i < found.length; ++i) {
    const of = i < 0 ? root : found[i];
    for (const [pid, itsParent] of parent) if (itsParent === of) found.push(pid);
  }
  return found;
}

// Resolves once a child process has ended.
export function ended(child) {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) done();
    else child.once('exit', done);
  });
}

// Ends a child process by its id: SIGTERM, then SIGKILL if it is still there
// 5 s later, saying so (Xvfb now and then never finishes ending, and a
// file's run would then never end). Resolves once it has ended.
export async function end(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  process.kill(child.pid, 'SIGTERM');
  const kill = setTimeout(() => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    console.error(`${child.spawnfile} (process ${child.pid}) had not ended 5 s after SIGTERM: killed`);
    process.kill(child.pid, 'SIGKILL');
  }, 5000);
  await ended(child);
  clearTimeout(kill);
}
