// WebKitGTK for the web tests: Debian's WebKitWebDriver and the MiniBrowser
// under an Xvfb of their own, the driver inside a dbus session of its own
// (the MiniBrowser's helpers outlive it, and end with the bus), driven by
// selenium-webdriver pointed at the driver started here, so that nothing
// looks for a driver to download. Each process is started here and ended
// by its process id.
//
// The tests speak playwright's page: launchWebKit gives a context whose
// page does what they ask of one over classic WebDriver. Init scripts go
// into the HTML the tests' server sends (serve.py --inject), as WebDriver
// has no way to run a script before a page's own; what a page reports as
// an error or a warning is gathered by one of them. Routes are answered by
// the tests' server too (serve.py --answers), as WebDriver cannot see the
// page's requests. Coordinates are CSS pixels of the viewport.
import { execFileSync, spawn } from 'node:child_process';
import { appendFileSync, readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { Builder, Key, Origin } from 'selenium-webdriver';
import { end } from './processes.mjs';

// The MiniBrowser of the system's architecture, from the package that ships it.
export function miniBrowserPath() {
  const arch = execFileSync('dpkg', ['--print-architecture'], { encoding: 'utf8' }).trim();
  const files = execFileSync('dpkg-query', ['-L', `libwebkit2gtk-4.1-0:${arch}`], { encoding: 'utf8' });
  const found = files.split('\n').find((file) => file.endsWith('/MiniBrowser'));
  if (!found) throw new Error(`libwebkit2gtk-4.1-0:${arch} has no MiniBrowser`);
  return found;
}

// A process started here, and its end: stop() ends it (processes.mjs's
// end) and resolves once it has ended.
function started(command, args, options = {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  child.stderr.resume();
  return { child, stop: () => end(child) };
}

// Resolves when promise does, or after seconds, whichever comes first.
function within(seconds, promise) {
  let timer;
  const late = new Promise((done) => { timer = setTimeout(done, seconds * 1000); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The first line a process writes on a stream, once it has; an error if it
// has not within seconds.
function firstLine(stream, what, seconds = 30) {
  return new Promise((resolve, reject) => {
    let said = '';
    const late = setTimeout(() => reject(new Error(`${what} said nothing in ${seconds} s`)), seconds * 1000);
    stream.setEncoding('utf8');
    stream.on('data', (chunk) => {
      said += chunk;
      const end = said.indexOf('\n');
      if (end >= 0) {
        clearTimeout(late);
        resolve(said.slice(0, end).trim());
      }
    });
    stream.on('end', () => {
      clearTimeout(late);
      reject(new Error(`${what} said nothing`));
    });
  });
}

// A server started by start(), which resolves with its first line: one
// that has not said it in time is ended and another started, three at
// most. Resolves with the line and the server's stop().
async function startServing(start, what) {
  for (let attempt = 1; ; ++attempt) {
    const server = start();
    try {
      return { line: await firstLine(server.stream, what), stop: server.process.stop };
    } catch (error) {
      await server.process.stop();
      if (attempt === 3) throw error;
      console.error(`${error.message}; another started`);
    }
  }
}

// An X server of its own: Xvfb picks its display and names it on fd 3.
export async function startXvfb() {
  const { line, stop } = await startServing(() => {
    const xvfb = started('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    return { process: xvfb, stream: xvfb.child.stdio[3] };
  }, 'Xvfb');
  return { display: `:${line}`, stop };
}

// A session bus of its own; its address.
export async function startDbus() {
  const { line, stop } = await startServing(() => {
    const bus = started('dbus-daemon', ['--session', '--nofork', '--nosyslog', '--print-address=1']);
    return { process: bus, stream: bus.child.stdout };
  }, 'dbus-daemon');
  return { address: line, stop };
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Resolves once the driver answers at url.
async function answering(url, driver) {
  for (let tries = 0; tries < 200; ++tries) {
    const ok = await new Promise((done) => {
      http.get(`${url}/status`, (response) => { response.resume(); done(response.statusCode === 200); })
        .on('error', () => done(false));
    });
    if (ok) return;
    if (driver.child.exitCode !== null) throw new Error('WebKitWebDriver ended at its start');
    await new Promise((done) => setTimeout(done, 50));
  }
  throw new Error(`WebKitWebDriver never answered at ${url}`);
}

// playwright's key names as WebDriver's.
const KEYS = {
  ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT,
  ArrowRight: Key.ARROW_RIGHT, Enter: Key.ENTER, Escape: Key.ESCAPE, Space: ' ', Tab: Key.TAB,
  Backspace: Key.BACK_SPACE, F6: Key.F6, Shift: Key.SHIFT, Control: Key.CONTROL, Alt: Key.ALT,
  Meta: Key.META,
};

// Collects what the page reports as an error, as playwright's console and
// pageerror events do, and its console's warnings.
const errorWatch = `(function () {
  const errors = [];
  const warnings = [];
  window.quarndellixErrors = errors;
  window.quarndellixWarnings = warnings;
  window.addEventListener('error', function (event) { errors.push(String(event.message)); });
  window.addEventListener('unhandledrejection', function (event) { errors.push(String(event.reason)); });
  const error = console.error;
  console.error = function () { errors.push(Array.from(arguments).join(' ')); return error.apply(console, arguments); };
  const warn = console.warn;
  console.warn = function () { warnings.push(Array.from(arguments).join(' ')); return warn.apply(console, arguments); };
})();
`;

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// The elements a selector finds, those with a text in theirs if hasText
// names one (as playwright matches it: a part of the text, whitespace
// collapsed, in any case), or (first()) the first of them.
class Locator {
  constructor(page, selector, { hasText = null, ...unknown } = {}, firstOnly = false) {
    if (Object.keys(unknown).length > 0) throw new Error(`WebKit locators take no ${Object.keys(unknown)}`);
    if (hasText !== null && typeof hasText !== 'string') throw new Error('WebKit locators match hasText as a string');
    this.page = page;
    this.selector = selector;
    this.hasText = hasText;
    this.firstOnly = firstOnly;
  }
  run(fn, arg) {
    return this.page.evaluate(([selector, hasText, firstOnly, source, arg]) => {
      const normal = (text) => text.replace(/\s+/g, ' ').trim().toLowerCase();
      const elements = Array.from(document.querySelectorAll(selector))
        .filter((e) => hasText === null || normal(e.textContent).includes(normal(hasText)))
        .slice(0, firstOnly ? 1 : undefined);
      return new Function(`return (${source})`)()(elements, arg);
    }, [this.selector, this.hasText, this.firstOnly, fn.toString(), arg === undefined ? null : arg]);
  }
  first() { return new Locator(this.page, this.selector, { hasText: this.hasText }, true); }
  // The buttons in these elements whose text holds name.
  getByRole(role, { name = null } = {}) {
    if (role !== 'button') throw new Error(`WebKit locators find no ${role} by its role`);
    return new Locator(this.page, `${this.selector} button`, { hasText: name });
  }
  // A click of the mouse in the middle of the first element, once it shows.
  async click() {
    await this.waitFor({ state: 'visible' });
    await this.run((elements) => elements[0].scrollIntoView({ block: 'center', inline: 'center' }));
    const box = await this.boundingBox();
    await this.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  }
  count() { return this.run((elements) => elements.length); }
  boundingBox() {
    return this.run((elements) => {
      if (elements.length === 0) return null;
      const box = elements[0].getBoundingClientRect();
      return { x: box.x, y: box.y, width: box.width, height: box.height };
    });
  }
  textContent() { return this.run((elements) => (elements[0] ? elements[0].textContent : null)); }
  allTextContents() { return this.run((elements) => elements.map((e) => e.textContent)); }
  getAttribute(name) {
    return this.run((elements, name) => (elements[0] ? elements[0].getAttribute(name) : null), name);
  }
  focus() { return this.run((elements) => { elements[0].focus(); }); }
  isHidden() {
    return this.run((elements) => !elements[0] || elements[0].getClientRects().length === 0 ||
      getComputedStyle(elements[0]).visibility === 'hidden');
  }
  evaluateAll(fn) { return this.run(fn); }
  // An event of that type on the first element, as playwright makes it:
  // bubbling, cancelable and composed, a MouseEvent for a mouse's type.
  dispatchEvent(type, init = {}) {
    return this.run((elements, [type, init]) => {
      if (!elements[0]) throw new Error('no element to dispatch to');
      const Type = /^(mouse|click$|dblclick$|contextmenu$)/.test(type) ? MouseEvent
        : /^pointer/.test(type) ? PointerEvent : /^key/.test(type) ? KeyboardEvent
          : /^(focus|blur)/.test(type) ? FocusEvent : Event;
      elements[0].dispatchEvent(new Type(type, { bubbles: true, cancelable: true, composed: true, ...init }));
    }, [type, init]);
  }
  async waitFor({ state = 'visible', timeout = 30000 } = {}) {
    const until = Date.now() + timeout;
    while ((await this.isHidden()) !== (state === 'hidden')) {
      if (Date.now() > until) throw new Error(`${this.selector} never ${state}`);
      await pause(20);
    }
  }
}

// The page: one WebDriver session's window. Its commands run one after
// another, in the order they were asked for.
class Page {
  constructor(context) {
    this.context_ = context;
    this.driver = context.driver;
    this.queue = Promise.resolve();
    this.pointer = { x: 0, y: 0 };
    this.address = 'about:blank';
    this.consoleListeners = [];
    this.keyboard = { press: (key) => this.press(key) };
    this.mouse = {
      move: (x, y, options) => this.move(x, y, options),
      down: () => this.act((actions) => actions.press()),
      up: () => this.act((actions) => actions.release()),
      click: async (x, y) => {
        await this.move(x, y);
        await this.act((actions) => actions.press().release());
      },
    };
  }

  // Runs step after every command asked for before it.
  serial(step) {
    const run = this.queue.then(step);
    this.queue = run.catch(() => {});
    return run;
  }

  context() { return this.context_; }
  // The console's warnings go to the listeners of 'console', as messages
  // of type 'warning'; errors are gathered into the context's errors
  // instead, and no other event comes.
  on(event, listener) {
    if (event === 'console') this.consoleListeners.push(listener);
  }
  addInitScript(fn) { return this.context_.addInitScript(fn); }

  async gatherErrors() {
    let errors, warnings;
    try {
      [errors, warnings] = await this.driver.executeScript(
        'return [window.quarndellixErrors ? window.quarndellixErrors.splice(0) : [], ' +
        'window.quarndellixWarnings ? window.quarndellixWarnings.splice(0) : []];');
    } catch (error) {
      // A key or a click that loads another page may unload this one while
      // it is asked; what it said since it was last asked goes with it.
      if (error.name === 'NoSuchFrameError') return;
      throw error;
    }
    this.context_.errors.push(...errors);
    for (const text of warnings) {
      for (const listener of this.consoleListeners) listener({ type: () => 'warning', text: () => text });
    }
  }

  // A request for a file, '**/NAME', answered as answer(route) says: the
  // answer is asked once, of a route that can fulfill with a status and no
  // body or abort, and the tests' server gives it to every request for a
  // file of that name until unroute.
  async route(pattern, answer) {
    const name = pattern.match(/^\*\*\/([^/*]+)$/)?.[1];
    if (!name) throw new Error(`WebKit routes are '**/NAME', not ${pattern}`);
    let given = null;
    await answer({
      fulfill: ({ status, body = '', ...rest }) => {
        if (!Number.isInteger(status) || body !== '' || Object.keys(rest).length > 0) {
          throw new Error('a WebKit route fulfills with a status alone');
        }
        given = `${name} ${status}`;
      },
      abort: () => { given = `${name} abort`; },
    });
    if (given === null) throw new Error(`the route of ${pattern} neither fulfilled nor aborted`);
    this.context_.routes.set(pattern, given);
    this.context_.writeAnswers();
  }
  async unroute(pattern) {
    this.context_.routes.delete(pattern);
    this.context_.writeAnswers();
  }

  goto(url) {
    return this.serial(async () => {
      await this.gatherErrors().catch(() => {});
      await this.driver.get(url);
      this.address = await this.driver.getCurrentUrl();
    });
  }
  // The address of the page as it was last loaded through the tests.
  url() { return this.address; }

  // fn(arg) in the page, its promise awaited.
  evaluate(fn, arg) {
    return this.serial(async () => {
      const result = await this.driver.executeAsyncScript(`
        const [source, arg] = arguments;
        const done = arguments[arguments.length - 1];
        const fn = (0, eval)('(' + source + ')');
        Promise.resolve().then(() => fn(arg)).then(
          (value) => done({ value: value === undefined ? null : value }),
          (error) => done({ error: String((error && error.stack) || error) }));`,
      fn.toString(), arg === undefined ? null : arg);
      await this.gatherErrors();
      if (result.error) throw new Error(`in the page: ${result.error}`);
      return result.value;
    });
  }

  // Resolves once fn(arg) holds in the page. Only whether it holds comes
  // back: what it holds may be no value that WebDriver can carry (an object
  // of the page's, with cycles), as playwright gives a handle of it.
  async waitForFunction(fn, arg, { timeout = 30000 } = {}) {
    const until = Date.now() + timeout;
    for (;;) {
      const holds = await this.evaluate(async ([source, arg]) => Boolean(await (0, eval)(`(${source})`)(arg)),
        [fn.toString(), arg]);
      if (holds) return true;
      if (Date.now() > until) throw new Error(`waitForFunction timed out: ${fn}`);
      await pause(20);
    }
  }

  waitForTimeout(ms) { return pause(ms); }

  // Waits for the next page to load: the document it starts in is marked,
  // and a complete document without the mark is the next one.
  waitForEvent(event, { timeout = 30000 } = {}) {
    if (event !== 'load') throw new Error(`WebKit pages wait for no ${event} event`);
    const mark = `m${Math.random()}`;
    const marked = this.serial(() => this.driver.executeScript(`window.quarndellixMark = '${mark}';`));
    return marked.then(async () => {
      const until = Date.now() + timeout;
      for (;;) {
        const loaded = await this.serial(() => this.driver.executeScript(
          `return window.quarndellixMark !== '${mark}' && document.readyState === 'complete';`))
          .catch(() => false);
        if (loaded) {
          this.address = await this.serial(() => this.driver.getCurrentUrl());
          return;
        }
        if (Date.now() > until) throw new Error('no new page loaded');
        await pause(20);
      }
    });
  }

  // A key, or a chord as playwright names one ("Shift+Tab", "Alt+d"): the
  // modifiers held down in order around the last key.
  press(key) {
    return this.serial(async () => {
      const names = (key.length > 1 ? key.split('+') : [key]).map((part) => KEYS[part] || part);
      let actions = this.driver.actions();
      for (const name of names) actions = actions.keyDown(name);
      for (const name of names.reverse()) actions = actions.keyUp(name);
      await actions.perform();
      await this.gatherErrors();
    });
  }

  act(add) {
    return this.serial(async () => {
      await add(this.driver.actions()).perform();
      await this.gatherErrors();
    });
  }

  async move(x, y, { steps = 1 } = {}) {
    const from = this.pointer;
    for (let i = 1; i <= steps; ++i) {
      const at = { x: Math.round(from.x + ((x - from.x) * i) / steps), y: Math.round(from.y + ((y - from.y) * i) / steps) };
      await this.act((actions) => actions.move({ x: at.x, y: at.y, origin: Origin.VIEWPORT }));
    }
    this.pointer = { x, y };
  }

  locator(selector, options) { return new Locator(this, selector, options); }

  // The window sized so that the viewport is width by height.
  setViewportSize({ width, height }) {
    return this.serial(async () => {
      for (let tries = 0; tries < 3; ++tries) {
        const [innerWidth, innerHeight] = await this.driver.executeScript(
          'return [window.innerWidth, window.innerHeight];');
        if (innerWidth === width && innerHeight === height) return;
        const rect = await this.driver.manage().window().getRect();
        await this.driver.manage().window().setRect({
          width: rect.width + width - innerWidth, height: rect.height + height - innerHeight,
        });
        await pause(50);
      }
    });
  }

  // The viewport's pixels, or those of clip, as a PNG.
  screenshot({ clip } = {}) {
    return this.serial(async () => {
      const shot = await this.driver.takeScreenshot();
      if (!clip) return Buffer.from(shot, 'base64');
      const cropped = await this.driver.executeAsyncScript(`
        const [data, clip, done] = arguments;
        const image = new Image();
        image.onload = function () {
          const canvas = document.createElement('canvas');
          canvas.width = clip.width;
          canvas.height = clip.height;
          canvas.getContext('2d').drawImage(image, -clip.x, -clip.y);
          done(canvas.toDataURL('image/png').split(',')[1]);
        };
        image.src = 'data:image/png;base64,' + data;`, shot, clip);
      return Buffer.from(cropped, 'base64');
    });
  }
}

// The browser and all it runs on, started in turn; close() ends them in
// the opposite order. initScripts is the file the tests' server injects,
// answers the one it answers routed requests from; env is added to the
// environment of the driver and so of the browser. serviceWorkers 'block'
// has the tests' server refuse the page's service worker, which then
// never runs.
// javaScriptEnabled false turns the page's JavaScript off as a user does:
// WebKitWebDriver has no capability for it, but the MiniBrowser takes
// each WebKit setting as an option (enable-javascript), and the driver's
// own scripts still run.
export async function launchWebKit({ viewport = { width: 1280, height: 720 }, env = {}, javaScriptEnabled = true,
  serviceWorkers = 'allow' } = {}, { initScripts, answers }) {
  const stops = [];
  const close = async () => {
    while (stops.length > 0) await stops.pop()();
  };
  try {
    const xvfb = await startXvfb();
    stops.push(xvfb.stop);
    const bus = await startDbus();
    stops.push(bus.stop);
    const port = await freePort();
    const driverProcess = started('WebKitWebDriver', [`--port=${port}`], {
      env: { ...process.env, ...env, DISPLAY: xvfb.display, DBUS_SESSION_BUS_ADDRESS: bus.address,
        NO_AT_BRIDGE: '1' },
    });
    stops.push(driverProcess.stop);
    const url = `http://127.0.0.1:${port}`;
    await answering(url, driverProcess);
    // A browser opened while another is open (a test's own beside its
    // file's) has the scripts and the answers to itself until it is closed.
    const othersScripts = readFileSync(initScripts, 'utf8');
    const othersAnswers = readFileSync(answers, 'utf8');
    stops.push(async () => {
      writeFileSync(initScripts, othersScripts);
      writeFileSync(answers, othersAnswers);
    });
    writeFileSync(initScripts, errorWatch);
    const routes = new Map();
    const writeAnswers = () => writeFileSync(answers, [...(serviceWorkers === 'block' ? ['service-worker.js 404'] : []),
      ...routes.values()].map((line) => `${line}\n`).join(''));
    writeAnswers();
    const driver = await new Builder().usingServer(url)
      .withCapabilities({ 'webkitgtk:browserOptions': { binary: miniBrowserPath(),
        args: ['--automation', ...(javaScriptEnabled ? [] : ['--enable-javascript=false'])] } })
      .forBrowser('MiniBrowser').build();
    // The driver's own end of the session, which waits for the browser to
    // end; the driver is stopped after it in any case.
    stops.push(() => within(30, driver.quit().catch(() => {})));
    await driver.manage().setTimeouts({ script: 60000 });
    const context = {
      driver, errors: [], routes, writeAnswers,
      addInitScript: async (fn) => { appendFileSync(initScripts, `;(${fn})();\n`); },
      pages: () => [context.page],
      on: () => {},
      newPage: async () => context.page,
      close,
    };
    context.page = new Page(context);
    await context.page.setViewportSize(viewport);
    return context;
  } catch (error) {
    await close();
    throw error;
  }
}
