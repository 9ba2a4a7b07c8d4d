// The process tree as /proc shows it, for the tests and the benchmarks that
// look for what a browser or a screen reader has started.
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
