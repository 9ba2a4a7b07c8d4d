// Stamps the site's service worker with the site's version and the list of
// files it keeps: the version is a digest of the worker's code and of every
// other file of the site, names and contents, so that any change to the
// site changes it.
//
//   node web/stamp_worker.mjs SITE_FOLDER
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const workerName = 'service-worker.js';

// The worker's text with the version and the files it is stamped with.
function stamped(text, version, files) {
  return text.replace(/^const version = .*;$/m, `const version = '${version}';`)
    .replace(/^const files = .*;$/m, `const files = ${JSON.stringify(files)};`);
}

export function stampWorker(site) {
  const files = readdirSync(site).filter((name) => name !== workerName &&
    statSync(path.join(site, name)).isFile()).sort();
  const worker = path.join(site, workerName);
  // The worker's own code counts too, without what the stamp puts in it.
  const text = readFileSync(worker, 'utf8');
  const digest = createHash('sha256');
  digest.update(stamped(text, '', []));
  for (const name of files) {
    digest.update(`\0${name}\0`);
    digest.update(readFileSync(path.join(site, name)));
  }
  const version = digest.digest('hex').slice(0, 16);
  writeFileSync(worker, stamped(text, version, files));
  return version;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (process.argv.length !== 3) {
    console.error('usage: node web/stamp_worker.mjs SITE_FOLDER');
    process.exit(2);
  }
  stampWorker(process.argv[2]);
}
